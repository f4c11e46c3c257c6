// Geometry kit of the character generator: smooth lofted and ellipsoid parts
// with per-vertex colour and skin weights, gathered into one or two primitives.

import { seededRandom } from "../common/seeded_random.mjs";
import { bones, boneIndex } from "./skeleton.mjs";

export function srgbHex(hex) {
  const n = parseInt(hex.replace("#", ""), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
  });
}

const lerp = (a, b, t) => a + (b - a) * t;
const smooth = (t) => (t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t));

// Catmull-Rom through key values, so lofted outlines have no kinks.
function catmull(p0, p1, p2, p3, t) {
  const t2 = t * t;
  const t3 = t2 * t;
  return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
}

const ringKeys = ["y", "x", "z", "rx", "rzf", "rzb", "n"];

function fillRing(r) {
  return { x: 0, z: 0, n: 2, ...r, rzf: r.rzf ?? r.rz ?? r.rx, rzb: r.rzb ?? r.rz ?? r.rx };
}

function subdivide(keys, steps) {
  const rings = [];
  for (let i = 0; i < keys.length - 1; i++) {
    const k0 = keys[Math.max(0, i - 1)], k1 = keys[i], k2 = keys[i + 1], k3 = keys[Math.min(keys.length - 1, i + 2)];
    for (let s = 0; s < steps; s++) {
      const t = s / steps;
      const r = {};
      for (const k of ringKeys) r[k] = catmull(k0[k], k1[k], k2[k], k3[k], t);
      rings.push(r);
    }
  }
  rings.push({ ...keys[keys.length - 1] });
  return rings;
}

const sgnPow = (v, e) => Math.sign(v) * Math.pow(Math.abs(v), e);

// Point on a ring: an ellipse (or superellipse for n > 2) in a horizontal plane,
// deeper towards the front or the back.
function ringPoint(r, a) {
  const c = Math.cos(a), s = Math.sin(a);
  const e = 2 / Math.max(2, r.n);
  return [r.x + r.rx * sgnPow(c, e), r.y, r.z + (s > 0 ? r.rzf : r.rzb) * sgnPow(s, e)];
}

export class Mesh {
  constructor() {
    this.prims = [newPrim(), newPrim()];
    // Spheres that stand in for the parts when the ambient occlusion is baked.
    this.occluders = [];
  }

  occluder(c, r) {
    if (r > 0.012) this.occluders.push({ c, r });
  }

  // A vertical loft through key rings, closed by rounded caps.
  loft({ rings, seg = 24, steps = 4, capTop = 0.5, capBottom = 0.5, colour, weights, metal = false, tf, occlude = true }) {
    const keys = rings.map(fillRing);
    let rs = subdivide(keys, steps);
    if (occlude) for (const r of keys) this.occluder([r.x, r.y, r.z + (r.rzf - r.rzb) / 2], (r.rx + (r.rzf + r.rzb) / 2) / 2);
    rs = [...capRings(rs[0], -1, capBottom), ...rs, ...capRings(rs[rs.length - 1], +1, capTop).reverse()];
    const grid = rs.map((r) => Array.from({ length: seg + 1 }, (_, j) => ringPoint(r, (j / seg) * Math.PI * 2 - Math.PI / 2)));
    this.addGrid(grid, { colour, weights, metal, tf, closeU: true });
  }

  // Ellipsoid (or part of one, polar angle from p0 to p1), rotated then moved.
  ellipsoid({ c, r, rot = [0, 0, 0], segU = 20, segV = 14, p0 = 0, p1 = Math.PI, colour, weights, metal = false, n = 2, tf, occlude = true }) {
    const e = 2 / n;
    if (occlude) this.occluder(c, Math.cbrt(r[0] * r[1] * r[2]) * 0.9);
    const grid = [];
    for (let i = 0; i <= segV; i++) {
      const p = lerp(p1, p0, i / segV);
      const row = [];
      for (let j = 0; j <= segU; j++) {
        const a = (j / segU) * Math.PI * 2 - Math.PI / 2;
        const sp = Math.sin(p);
        const v = [r[0] * sgnPow(sp, e) * sgnPow(Math.cos(a), e), r[1] * sgnPow(Math.cos(p), e), r[2] * sgnPow(sp, e) * sgnPow(Math.sin(a), e)];
        row.push(add(rotate(v, rot), c));
      }
      grid.push(row);
    }
    this.addGrid(grid, { colour, weights, metal, tf });
  }

  // A parametric surface: fn(u, v) for u around (0..1, closed) and v from bottom to top.
  surface({ fn, segU = 32, segV = 24, colour, weights, metal = false }) {
    const grid = [];
    for (let i = 0; i <= segV; i++) grid.push(Array.from({ length: segU + 1 }, (_, j) => fn(j / segU, i / segV)));
    this.addGrid(grid, { colour, weights, metal });
  }

  // A tube along a path of points with radii (for horizontal or bent parts).
  tube({ path, seg = 12, colour, weights, metal = false, caps = true }) {
    const grid = [];
    const pts = caps ? [{ ...path[0], r: 0 }, ...path, { ...path[path.length - 1], r: 0 }] : path;
    for (const q of path) this.occluder(q.p, q.r);
    for (let i = 0; i < pts.length; i++) {
      const p = pts[i];
      const a = pts[Math.max(0, i - 1)].p, b = pts[Math.min(pts.length - 1, i + 1)].p;
      const t = norm(sub(b, a));
      const up = Math.abs(t[1]) > 0.9 ? [1, 0, 0] : [0, 1, 0];
      const u = norm(cross(t, up)), v = cross(u, t);
      const ry = p.ry ?? p.r;
      grid.push(Array.from({ length: seg + 1 }, (_, j) => {
        const ang = (j / seg) * Math.PI * 2;
        return add(p.p, add(scale(u, p.r * Math.cos(ang)), scale(v, ry * Math.sin(ang))));
      }));
    }
    this.addGrid(grid, { colour, weights, metal, closeU: true });
  }

  addGrid(grid, { colour, weights, metal, tf }) {
    const prim = this.prims[metal ? 1 : 0];
    const base = prim.pos.length / 3;
    const rows = grid.length, cols = grid[0].length;
    const pts = tf ? grid.map((row) => row.map(tf)) : grid;
    const normals = gridNormals(pts);
    for (let i = 0; i < rows; i++) {
      for (let j = 0; j < cols; j++) {
        const p = pts[i][j];
        const nrm = normals[i][j];
        prim.pos.push(...p);
        prim.nrm.push(...nrm);
        // Palette entries may themselves be functions of the position.
        let col = colour;
        while (typeof col === "function") col = col(p, nrm);
        prim.col.push(...col);
        const w = weights(p);
        prim.jnt.push(...w.j);
        prim.wgt.push(...w.w);
      }
    }
    for (let i = 0; i < rows - 1; i++) {
      for (let j = 0; j < cols - 1; j++) {
        const a = base + i * cols + j, b = a + 1, c = a + cols, d = c + 1;
        if (!degenerate(pts, i, j, i + 1, j, i, j + 1)) prim.idx.push(a, c, b);
        if (!degenerate(pts, i, j + 1, i + 1, j, i + 1, j + 1)) prim.idx.push(b, c, d);
      }
    }
  }

  // A faceted stone: a jittered icosahedron (subdivided `detail` times), flat shaded,
  // each facet a little lighter or darker so the facets read at thumbnail size.
  rock({ c, r, rot = [0, 0, 0], seed = 1, detail = 1, rough = 0.22, colour, weights, metal = false }) {
    const rnd = seededRandom(seed);
    let { verts, faces } = icosahedron();
    for (let d = 0; d < detail; d++) ({ verts, faces } = subdivideIco(verts, faces));
    const jit = verts.map(() => 1 + (rnd() - 0.5) * 2 * rough);
    const pts = verts.map((v, i) => add(rotate([v[0] * r[0] * jit[i], v[1] * r[1] * jit[i], v[2] * r[2] * jit[i]], rot), c));
    const prim = this.prims[metal ? 1 : 0];
    for (const f of faces) {
      const [a, b, q] = f.map((i) => pts[i]);
      const n = norm(cross(sub(b, a), sub(q, a)));
      const mid = scale(add(add(a, b), q), 1 / 3);
      let col = colour;
      while (typeof col === "function") col = col(mid, n);
      const shade = 1 + (rnd() - 0.5) * 0.22;
      const fc = col.map((v) => Math.min(1, v * shade));
      const base = prim.pos.length / 3;
      for (const p of [a, b, q]) {
        prim.pos.push(...p);
        prim.nrm.push(...n);
        prim.col.push(...fc);
        const w = weights(p);
        prim.jnt.push(...w.j);
        prim.wgt.push(...w.w);
      }
      prim.idx.push(base, base + 1, base + 2);
    }
    this.occluder(c, Math.cbrt(r[0] * r[1] * r[2]) * 0.85);
  }

  // Darkens every vertex by how much the parts around it hide the sky, so creases,
  // armpits and the space under the chin read at thumbnail size. keep(before, after)
  // may veto a darkening that would move a colour across a recolouring threshold.
  bakeOcclusion({ strength = 0.5, keep = () => true } = {}) {
    const occ = this.occluders;
    for (const prim of this.prims) {
      for (let i = 0; i < prim.pos.length / 3; i++) {
        const p = prim.pos.slice(i * 3, i * 3 + 3), n = prim.nrm.slice(i * 3, i * 3 + 3);
        let sum = 0;
        for (const s of occ) {
          const d = sub(s.c, p);
          const dist = len(d);
          if (dist < s.r * 1.05) continue;
          const facing = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist;
          if (facing > 0) sum += facing * (s.r * s.r) / (dist * dist);
        }
        const ground = p[1] < 0.3 ? (0.3 - p[1]) * 0.4 : 0;
        const f = 1 - strength * Math.min(1, sum * 0.9 + ground);
        const before = prim.col.slice(i * 3, i * 3 + 3);
        for (let t = f; t < 1; t += 0.05) {
          const after = before.map((v) => v * t);
          if (keep(before, after)) {
            prim.col.splice(i * 3, 3, ...after);
            break;
          }
        }
      }
    }
  }

  vertexCount() {
    return this.prims.reduce((n, p) => n + p.pos.length / 3, 0);
  }
}

function icosahedron() {
  const t = (1 + Math.sqrt(5)) / 2;
  const verts = [[-1, t, 0], [1, t, 0], [-1, -t, 0], [1, -t, 0], [0, -1, t], [0, 1, t], [0, -1, -t], [0, 1, -t], [t, 0, -1], [t, 0, 1], [-t, 0, -1], [-t, 0, 1]].map(norm);
  const faces = [[0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11], [1, 5, 9], [5, 11, 4], [11, 10, 2], [10, 7, 6], [7, 1, 8],
    [3, 9, 4], [3, 4, 2], [3, 2, 6], [3, 6, 8], [3, 8, 9], [4, 9, 5], [2, 4, 11], [6, 2, 10], [8, 6, 7], [9, 8, 1]];
  return { verts, faces };
}

function subdivideIco(verts, faces) {
  const out = verts.slice();
  const mids = new Map();
  const mid = (a, b) => {
    const key = a < b ? `${a},${b}` : `${b},${a}`;
    if (!mids.has(key)) {
      out.push(norm(scale(add(out[a], out[b]), 0.5)));
      mids.set(key, out.length - 1);
    }
    return mids.get(key);
  };
  const next = [];
  for (const [a, b, c] of faces) {
    const ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    next.push([a, ab, ca], [b, bc, ab], [c, ca, bc], [ab, bc, ca]);
  }
  return { verts: out, faces: next };
}

function newPrim() {
  return { pos: [], nrm: [], col: [], jnt: [], wgt: [], idx: [] };
}

function degenerate(pts, i0, j0, i1, j1, i2, j2) {
  const a = pts[i0][j0], b = pts[i1][j1], c = pts[i2][j2];
  return len(cross(sub(b, a), sub(c, a))) < 1e-12;
}

// Normals from the grid's own neighbours; seams and poles share directions.
function gridNormals(pts) {
  const rows = pts.length, cols = pts[0].length;
  const out = [];
  for (let i = 0; i < rows; i++) {
    const row = [];
    for (let j = 0; j < cols; j++) {
      const jm = j === 0 ? cols - 2 : j - 1, jp = j === cols - 1 ? 1 : j + 1;
      let n = [0, 0, 0];
      const im = Math.max(0, i - 1), ip = Math.min(rows - 1, i + 1);
      // At a pole every neighbour along the ring collapses: look one ring further.
      const du = sub(pts[i][jp], pts[i][jm]);
      const dv = sub(pts[ip][j], pts[im][j]);
      n = cross(dv, du);
      if (len(du) < 1e-9) {
        // A pole: point away from the centre of the neighbouring ring.
        const k = i === 0 ? 1 : rows - 2;
        let m = [0, 0, 0];
        for (let q = 0; q < cols - 1; q++) m = add(m, pts[k][q]);
        n = sub(pts[i][j], scale(m, 1 / (cols - 1)));
      }
      row.push(norm(n));
    }
    out.push(row);
  }
  return out;
}

function capRings(r, dir, h) {
  const out = [];
  if (h <= 0) return out;
  const span = h * Math.max(r.rx, r.rzf, r.rzb);
  for (const a of [0.3, 0.55, 0.75, 0.9, 1]) {
    const t = Math.sin(a * Math.PI / 2), q = Math.cos(a * Math.PI / 2);
    out.push({ ...r, y: r.y + dir * span * t, rx: r.rx * q, rzf: r.rzf * q, rzb: r.rzb * q });
  }
  return out.reverse();
}

// Skin weights: rigid to one bone, or blended along y between a chain of bones.
export function rigid(name) {
  const j = [boneIndex(name), 0, 0, 0];
  return () => ({ j, w: [1, 0, 0, 0] });
}

// chain: [[bone, yStart], ...] from the top down; a bone owns the heights from its
// yStart up to the bone above it, blended smoothly across each boundary.
export function chain(links, blend = 0.04) {
  return (p) => {
    const y = p[1];
    const step = (b) => smooth((y - (b - blend)) / (2 * blend));
    const ws = links.map(([, start], i) => {
      const above = i === 0 ? 1 : step(links[i - 1][1]);
      const below = i === links.length - 1 ? 1 : step(start);
      return Math.max(0, below - (i === 0 ? 0 : above));
    });
    const order = ws.map((w, i) => [w, i]).sort((a, b) => b[0] - a[0]).slice(0, 2).filter(([w]) => w > 1e-4);
    const total = order.reduce((s, [w]) => s + w, 0);
    const j = [0, 0, 0, 0], w = [0, 0, 0, 0];
    order.forEach(([wi, i], k) => {
      j[k] = boneIndex(links[i][0]);
      w[k] = wi / total;
    });
    return { j, w };
  };
}

export const mirrorBone = (name, side) => name.replace(/_[LR]$/, side > 0 ? "_L" : "_R");

export const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
export const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
export const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const len = (a) => Math.hypot(a[0], a[1], a[2]);
const norm = (a) => {
  const l = len(a);
  return l > 0 ? scale(a, 1 / l) : [0, 1, 0];
};

export function rotate(v, [ax, ay, az]) {
  let [x, y, z] = v;
  let c = Math.cos(ax), s = Math.sin(ax);
  [y, z] = [y * c - z * s, y * s + z * c];
  c = Math.cos(ay); s = Math.sin(ay);
  [x, z] = [x * c + z * s, -x * s + z * c];
  c = Math.cos(az); s = Math.sin(az);
  [x, y] = [x * c - y * s, x * s + y * c];
  return [x, y, z];
}

export { bones, lerp, smooth };
