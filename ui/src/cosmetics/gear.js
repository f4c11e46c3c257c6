// Outfit gear: accessories of primitive shapes, placed from the head box H and
// torso box T in the frame of the bone they hang on.

import {
  BoxGeometry, ConeGeometry, CylinderGeometry, ExtrudeGeometry, Group, Mesh, MeshStandardMaterial,
  PlaneGeometry, Shape, ShapeGeometry, SphereGeometry, TorusGeometry, Color,
} from "three";
import { RoundedBoxGeometry } from "three/examples/jsm/geometries/RoundedBoxGeometry.js";
import { faceted, plainMap, solidMaterial, twoSided } from "./shapes.js";

const PI = Math.PI;
const materials = new Map();
const GLOW_SCALE = 0.6;

// Metal and glass would show their facets in the reflections: those stay smooth.
const smooth = (opts) => (opts.m ?? 0) >= 0.5 || opts.op !== undefined;

// All gear shares the tools' shader program: flat faces and inner sides are
// made in the geometry, not the material.
export function gearMaterial(hex, opts = {}) {
  const key = `${hex}|${JSON.stringify(Object.entries(opts).sort(([a], [b]) => (a < b ? -1 : 1)))}`;
  let m = materials.get(key);
  if (m) return m;
  const surface = { color: new Color().setStyle(hex), roughness: opts.r ?? 0.75, metalness: opts.m ?? 0 };
  if (opts.op === undefined) m = solidMaterial(surface);
  else m = new MeshStandardMaterial({ ...surface, map: plainMap, transparent: true, opacity: opts.op, depthWrite: false });
  if (opts.glow) {
    m.emissive = new Color().setStyle(opts.glow);
    // under the neutral tone curve a full-strength glow would burn to white
    m.emissiveIntensity = (opts.gi ?? 1.2) * GLOW_SCALE;
  }
  materials.set(key, m);
  return m;
}

function gearGeometry(geometry, opts = {}) {
  const g = smooth(opts) ? geometry : faceted(geometry);
  return opts.ds ? twoSided(g) : g;
}

function part(geometry, hex, opts, at, rot = [0, 0, 0], scale = [1, 1, 1]) {
  const m = new Mesh(gearGeometry(geometry, opts), gearMaterial(hex, opts));
  m.position.set(...at);
  m.rotation.set(...rot);
  m.scale.set(...scale);
  m.frustumCulled = false;
  return m;
}

function group(...parts) {
  const g = new Group();
  for (const p of parts) g.add(p);
  return g;
}

const box = (w, h, d) => new BoxGeometry(w, h, d);
const cyl = (rt, rb, h, seg, open = false) => new CylinderGeometry(rt, rb, h, seg, 1, open);
const cone = (r, h, seg) => new ConeGeometry(r, h, seg);
const torus = (R, t, rs, ts, arc = PI * 2) => new TorusGeometry(R, t, rs, ts, arc);
const sphere = (r, ws = 12, hs = 8) => new SphereGeometry(r, ws, hs);
const half = (r, ws, hs) => new SphereGeometry(r, ws, hs, 0, PI * 2, 0, PI / 2);

// A box with its edges rounded off; it keeps the sizes of the box it stands for.
function rbox(w, h, d, r = Math.min(w, h, d) * 0.35, seg = 2) {
  const g = new RoundedBoxGeometry(w, h, d, seg, r);
  g.parameters = { ...g.parameters, width: w, height: h, depth: d, radius: r };
  return g;
}

// A rounded body filling a w × h × d box: n = 2 is an ellipsoid, a larger n squarer.
function blob(w, h, d, n = 2.6, ws = 24, hs = 14) {
  // a multiple of four puts vertices on the x and z extremes
  const g = new SphereGeometry(1, Math.ceil(ws / 4) * 4, hs);
  const p = g.getAttribute("position");
  const f = (v) => Math.sign(v) * Math.abs(v) ** (2 / n);
  for (let i = 0; i < p.count; i++) p.setXYZ(i, (f(p.getX(i)) * w) / 2, (f(p.getY(i)) * h) / 2, (f(p.getZ(i)) * d) / 2);
  g.computeVertexNormals();
  g.parameters = { width: w, height: h, depth: d, n };
  return g;
}

// The part of an ellipsoid of w × h × d between two polar angles (0 is the top).
function shell(w, h, d, from, to, ws = 24, hs = 12, phi0 = 0, phiLength = PI * 2) {
  const g = new SphereGeometry(0.5, ws, hs, phi0, phiLength, from, to - from);
  g.scale(w, h, d);
  g.parameters = { width: w, height: h, depth: d };
  return g;
}

// An open elliptic band round the head or the hips, h high.
function band(w, h, d, seg = 28) {
  const g = new CylinderGeometry(0.5, 0.5, h, seg, 1, true);
  g.scale(w, 1, d);
  g.parameters = { width: w, height: h, depth: d };
  return g;
}

// The polar angle at which an ellipsoid of half height ry centred at cy reaches y.
const polarAt = (y, cy, ry) => Math.acos(Math.max(-1, Math.min(1, (y - cy) / ry)));

const M85 = { m: 0.85, r: 0.3 };

function beard(hex, L) {
  return (H) => [["head", group(
    part(blob(0.92 * H.w, 0.1, 0.06, 2.4), hex, { r: 1 }, [H.cx, H.y0 + 0.075, H.z1 - 0.015]),
    part(blob(0.7 * H.w, 0.08 * L, 0.07, 2.2), hex, { r: 1 }, [H.cx, H.y0 + 0.02 - 0.03 * L, H.z1 - 0.025], [-0.15, 0, 0]),
    part(blob(0.2 * H.w, 0.025, 0.02, 2.4, 12, 8), "#3a1010", {}, [H.cx, H.y0 + 0.085, H.z1 + 0.017]),
    // tufts down the sides give the beard a ragged, hairy outline
    ...mirrored((s) => part(blob(0.14 * H.w, 0.09 * L, 0.06, 2, 10, 8), hex, { r: 1 }, [H.cx + s * 0.36 * H.w, H.y0 + 0.04 - 0.02 * L, H.z1 - 0.035], [-0.1, 0, s * 0.25])),
  )]];
}

// A fin that widens towards its toe, 0.13 across at the middle and 0.32 long.
function flipper() {
  const s = new Shape();
  s.moveTo(-0.05, -0.16);
  s.quadraticCurveTo(-0.085, 0.06, -0.1, 0.16);
  s.quadraticCurveTo(0, 0.12, 0.1, 0.16);
  s.quadraticCurveTo(0.085, 0.06, 0.05, -0.16);
  s.quadraticCurveTo(0, -0.18, -0.05, -0.16);
  const g = new ExtrudeGeometry(s, { depth: 0.015, bevelEnabled: true, bevelThickness: 0.005, bevelSize: 0.005, bevelSegments: 1, curveSegments: 6 });
  g.translate(0, 0, -0.0075);
  g.rotateX(PI / 2);
  g.parameters = { ...g.parameters, width: 0.2, height: 0.025, depth: 0.32 };
  return g;
}

function capeGeometry() {
  const g = new PlaneGeometry(0.56, 1, 1, 6);
  const pos = g.getAttribute("position");
  for (let i = 0; i < pos.count; i++) {
    const o = 0.5 - pos.getY(i);
    pos.setZ(i, -0.22 * o * o);
    pos.setX(i, pos.getX(i) * (1 + 0.35 * o));
  }
  g.computeVertexNormals();
  return g;
}

function cape(hex, collar) {
  return (H, T) => {
    const g = group(part(capeGeometry(), hex, { ds: true, r: 0.8 }, [0, T.y1 - 0.53, T.z0 - 0.035]));
    if (collar) g.add(part(rbox(0.62, 0.06, 0.12, 0.028), collar, { r: 1 }, [0, T.y1 - 0.02, T.z0 + 0.02]));
    return [["chest", g]];
  };
}

function mirrored(make) {
  return [1, -1].map((s) => make(s));
}

// A cloth hood round the whole head with an eye slit between its upper part and
// the face mask.
function ninjaHood(H) {
  const e = H.y0 + 0.52 * H.h;
  const hood = ["#17181d", { r: 0.9 }];
  const w = H.w + 0.04, d = H.d + 0.04, top = H.y1 + 0.02, bottom = H.y0 - 0.03;
  const cy = (top + bottom) / 2, h = top - bottom;
  return [["head", group(
    part(shell(w, h, d, 0, polarAt(e + 0.035, cy, h / 2)), ...hood, [H.cx, cy, H.cz]),
    part(shell(w, h, d, polarAt(e - 0.04, cy, h / 2), PI), ...hood, [H.cx, cy, H.cz]),
    part(band(H.w + 0.05, 0.045, H.d + 0.05), "#c4202f", { ds: true }, [H.cx, e + 0.07, H.cz]),
    part(rbox(0.05, 0.22, 0.015), "#c4202f", { ds: true }, [0.04, e - 0.02, H.z0 - 0.04], [0.4, 0, 0.2]),
    part(rbox(0.05, 0.2, 0.015), "#c4202f", { ds: true }, [-0.03, e - 0.03, H.z0 - 0.05], [0.5, 0, -0.25]),
    part(blob(0.07, 0.06, 0.05, 2), "#c4202f", {}, [H.cx, e + 0.07, H.z0 - 0.03]),
  )]];
}

function crown(H) {
  const gold = ["#ffcc33", { m: 0.9, r: 0.25 }];
  const g = group(part(cyl(0.5 * H.w, 0.5 * H.w, 0.07, 12, true), "#ffcc33", { m: 0.9, r: 0.25, ds: true }, [H.cx, H.y1 + 0.01, H.cz]));
  for (let i = 0; i < 6; i++) {
    const a = (i * PI) / 3;
    g.add(part(cone(0.03, 0.08, 5), ...gold, [H.cx + 0.5 * H.w * Math.cos(a), H.y1 + 0.08, H.cz + 0.5 * H.w * Math.sin(a)]));
  }
  g.add(part(sphere(0.025), "#e0115f", { glow: "#e0115f", gi: 0.6 }, [H.cx, H.y1 + 0.01, H.cz + 0.5 * H.w]));
  return [["head", g]];
}

// A dinosaur's head worn as a hood: a shell over the crown and the back of the
// head, the upper jaw with eyes and teeth over the brow and a lower jaw under the
// chin, so the wearer looks out of its open mouth.
function dinoHood(H) {
  const hood = ["#3fa34d", { r: 0.9 }];
  const w = H.w + 0.08, d = H.d + 0.1, h = H.h + 0.1, cy = H.cy + 0.03;
  const brow = polarAt(H.y0 + 0.64 * H.h, cy, h / 2);
  const g = group(
    part(shell(w, h, d, 0, brow), ...hood, [H.cx, cy, H.cz]),
    // the back and sides reach down to the neck; the face stays open
    part(shell(w, h, d, brow, 0.82 * PI, 24, 10, PI / 2 + 0.9, 2 * PI - 1.8), "#3fa34d", { r: 0.9, ds: true }, [H.cx, cy, H.cz]),
    part(blob(H.w + 0.08, 0.14, 0.2 + H.d * 0.3, 2.4), ...hood, [H.cx, H.y1, H.z1 + 0.1 - H.d * 0.15]),
    part(blob(0.95 * H.w, 0.05, 0.2, 2.4), "#ffffff", {}, [H.cx, H.y1 - 0.06, H.z1 + 0.1]),
    ...[1, -1].map((s) => part(sphere(0.035), "#ffe14a", { glow: "#ffe14a", gi: 0.6 }, [H.cx + s * 0.09, H.y1 + 0.08, H.z1 + 0.1])),
    ...[1, -1].map((s) => part(blob(0.07, 0.045, 0.06, 2, 10, 8), ...hood, [H.cx + s * 0.09, H.y1 + 0.05, H.z1 + 0.08])),
    part(blob(H.w + 0.04, 0.06, 0.16, 2.4), ...hood, [H.cx, H.y0 - 0.02, H.z1 - 0.03]),
  );
  for (let i = 0; i < 5; i++) g.add(part(cone(0.025, 0.05, 4), "#ffffff", {}, [H.cx - 0.12 + 0.06 * i, H.y1 - 0.1, H.z1 + 0.18], [PI, 0, 0]));
  for (let i = 0; i < 4; i++) g.add(part(cone(0.02, 0.04, 4), "#ffffff", {}, [H.cx - 0.09 + 0.06 * i, H.y0 + 0.02, H.z1 + 0.03]));
  for (let i = 0; i < 3; i++) g.add(part(cone(0.035, 0.08, 4), "#2b7a37", {}, [H.cx, H.y1 + 0.06 - 0.07 * i, H.z0 - 0.02 + 0.035 * i], [-0.6 - 0.5 * i, 0, 0]));
  return [["head", g]];
}

function dinoSpikes(H, T) {
  const g = group();
  for (let i = 0; i < 4; i++) g.add(part(cone(0.05, 0.12, 4), "#f1d36b", {}, [0, T.cy + 0.2 - 0.12 * i, T.z0 - 0.03], [-PI / 2, 0, 0]));
  return [["chest", g]];
}

function wingsLight(H, T) {
  const g = group();
  for (const s of [1, -1]) {
    const shape = new Shape();
    shape.moveTo(0, 0);
    shape.lineTo(0.55 * s, 0.35);
    shape.lineTo(0.62 * s, 0.05);
    shape.lineTo(0.35 * s, -0.3);
    shape.lineTo(0, 0);
    g.add(part(new ShapeGeometry(shape), "#00ffb2", { glow: "#00ffb2", gi: 1.4, op: 0.55, ds: true }, [0.04 * s, T.cy + 0.06, T.z0 - 0.06], [0, -0.35 * s, 0]));
  }
  return [["chest", g]];
}

const head = (...parts) => [["head", group(...parts)]];
const chest = (...parts) => [["chest", group(...parts)]];

export const gearBuilders = {
  bubble: (H) => {
    const r = 0.72 * Math.max(H.w, H.h);
    // glints on the glass and a faint inner wall make the thin bubble read
    const glint = (phi, theta, size) => part(new SphereGeometry(r * 1.004, 10, 6, phi, size, theta, size * 0.6), "#ffffff", { op: 0.6, r: 0.05, glow: "#ffffff", gi: 0.5 }, [H.cx, H.cy, H.cz]);
    return head(
      part(new SphereGeometry(r, 18, 14), "#bfe6ff", { op: 0.28, r: 0.05, m: 0.3 }, [H.cx, H.cy, H.cz]),
      part(torus(0.55 * Math.max(H.w, H.d), 0.035, 8, 20), "#d0d6de", { m: 0.6, r: 0.3 }, [H.cx, H.y0 - 0.02, H.cz], [PI / 2, 0, 0]),
      part(new SphereGeometry(r * 0.985, 18, 14), "#9fd4ff", { op: 0.16, r: 0.05, ds: true }, [H.cx, H.cy, H.cz]),
      glint(1.75, 0.55, 0.55),
      glint(2.45, 0.95, 0.28),
    );
  },
  ninjaHood,
  // A great helm: a rounded barrel with a crest ridge, a brow band and a visor slit.
  knightHelm: (H) => head(
    part(blob(H.w + 0.06, H.h + 0.06, H.d + 0.06, 3, 28, 18), "#a8b2bd", M85, [H.cx, H.cy + 0.015, H.cz]),
    part(rbox(0.85 * H.w, 0.035, 0.02, 0.008), "#111", {}, [H.cx, H.cy + 0.03, H.z1 + 0.035]),
    part(rbox(0.02, 0.5 * H.h, 0.02, 0.006), "#a8b2bd", M85, [H.cx, H.cy - 0.05, H.z1 + 0.04]),
    part(cone(0.07, 0.35, 6), "#c8202f", {}, [H.cx, H.y1 + 0.18, H.cz - 0.04], [-0.35, 0, 0]),
    part(rbox(0.03, 0.05, H.d + 0.04, 0.012), "#d4dbe3", M85, [H.cx, H.y1 + 0.04, H.cz]),
    part(band(H.w + 0.075, 0.03, H.d + 0.075), "#d4dbe3", { ...M85, ds: true }, [H.cx, H.cy + 0.075, H.cz]),
    ...[-2, -1, 0, 1, 2].map((i) => part(sphere(0.009, 6, 4), "#111", {}, [H.cx + 0.04 * i, H.cy - 0.06, H.z1 + 0.035])),
  ),
  tricorn: (H) => head(
    part(cyl(0.27, 0.27, 0.035, 3), "#1d1712", {}, [H.cx, H.y1, H.cz], [0, PI, 0]),
    part(cyl(0.14, 0.17, 0.13, 10), "#1d1712", {}, [H.cx, H.y1 + 0.06, H.cz]),
    part(box(0.08, 0.06, 0.01), "#f1f1f1", {}, [H.cx, H.y1 + 0.08, H.cz + 0.16]),
  ),
  eyepatch: (H) => head(
    part(blob(0.07, 0.06, 0.02, 2.2, 14, 8), "#0b0b0b", {}, [H.cx + 0.06, H.cy + 0.01, H.z1 + 0.005]),
    part(band(H.w + 0.02, 0.015, H.d + 0.02), "#0b0b0b", { ds: true }, [H.cx, H.cy + 0.05, H.cz], [0, 0, -0.25]),
  ),
  beardBlack: beard("#1a120d", 0.75),
  beardWhite: beard("#f0f0ee", 1.25),
  beardOrange: beard("#c4642a", 1.1),
  mustache: (H) => head(
    part(blob(0.13, 0.025, 0.03, 2.2, 14, 8), "#2a1d14", {}, [H.cx, H.y0 + 0.3 * H.h, H.z1 + 0.005]),
    ...mirrored((s) => part(blob(0.05, 0.02, 0.025, 2, 10, 6), "#2a1d14", {}, [H.cx + s * 0.07, H.y0 + 0.3 * H.h + 0.008, H.z1], [0, 0, s * 0.5])),
  ),
  robotHead: (H) => head(
    part(rbox(H.w + 0.08, H.h + 0.02, H.d + 0.06, 0.045, 3), "#5b6b80", { m: 0.8, r: 0.35 }, [H.cx, H.cy, H.cz]),
    part(rbox(0.85 * H.w, 0.08, 0.02, 0.01), "#3fe0ff", { glow: "#3fe0ff", gi: 2.2 }, [H.cx, H.cy + 0.04, H.z1 + 0.035]),
    part(rbox(0.5 * H.w, 0.025, 0.02, 0.008), "#222", {}, [H.cx, H.cy - 0.08, H.z1 + 0.035]),
    part(cyl(0.01, 0.01, 0.16, 5), "#9aa3ad", { m: 0.8 }, [H.cx + 0.1, H.y1 + 0.08, H.cz]),
    part(sphere(0.03), "#ff3b3b", { glow: "#ff3b3b", gi: 2 }, [H.cx + 0.1, H.y1 + 0.17, H.cz]),
    part(cyl(0.05, 0.05, 0.05, 10), "#5b6b80", { m: 0.8, r: 0.35 }, [H.x1 + 0.04, H.cy, H.cz], [0, 0, PI / 2]),
    part(cyl(0.05, 0.05, 0.05, 10), "#5b6b80", { m: 0.8, r: 0.35 }, [H.x0 - 0.04, H.cy, H.cz], [0, 0, PI / 2]),
  ),
  alienAntennae: (H) => head(
    ...mirrored((s) => part(cyl(0.012, 0.012, 0.22, 5), "#4fa83a", {}, [H.cx + s * 0.08, H.y1 + 0.09, H.cz], [0, 0, -s * 0.35])),
    ...mirrored((s) => part(sphere(0.04), "#b6ff3a", { glow: "#b6ff3a", gi: 1.4 }, [H.cx + s * 0.12, H.y1 + 0.2, H.cz])),
  ),
  alienEyes: (H) => head(
    ...mirrored((s) => part(new SphereGeometry(0.06, 10, 8), "#050505", { r: 0.1, m: 0.2 }, [H.cx + s * 0.065, H.cy + 0.02, H.z1 - 0.01], [0, 0, -s * 0.35], [1, 0.7, 0.45])),
  ),
  chefHat: (H) => head(
    part(cyl(0.52 * H.w, 0.52 * H.w, 0.14, 14), "#ffffff", {}, [H.cx, H.y1 + 0.05, H.cz]),
    part(sphere(0.62 * H.w), "#ffffff", {}, [H.cx, H.y1 + 0.18, H.cz], [0, 0, 0], [1, 0.65, 1]),
  ),
  fireHelmet: (H) => head(
    part(half(0.64 * H.w, 14, 8), "#c8202f", { r: 0.4 }, [H.cx, H.y1 - 0.09, H.cz]),
    part(cyl(0.75 * H.w, 0.8 * H.w, 0.03, 16), "#c8202f", { r: 0.4 }, [H.cx, H.y1 - 0.09, H.cz - 0.03], [0, 0, 0], [1, 1, 1.15]),
    part(rbox(0.09, 0.1, 0.02, 0.008), "#ffd34a", { m: 0.6 }, [H.cx, H.y1 + 0.03, H.z1 + 0.04]),
  ),
  hardHat: (H) => head(
    part(half(0.62 * H.w, 14, 8), "#ffd400", { r: 0.4 }, [H.cx, H.y1 - 0.08, H.cz]),
    part(cyl(0.66 * H.w, 0.68 * H.w, 0.025, 16), "#ffd400", { r: 0.4 }, [H.cx, H.y1 - 0.08, H.cz + 0.04]),
    part(rbox(0.025, 0.06, 0.9 * H.d, 0.01), "#e6be00", {}, [H.cx, H.y1 + 0.02, H.cz]),
  ),
  wizardHat: (H) => head(
    part(cyl(0.95 * H.w, 0.95 * H.w, 0.025, 18), "#2c1f6e", {}, [H.cx, H.y1 - 0.03, H.cz]),
    part(cone(0.55 * H.w, 0.5, 12), "#2c1f6e", {}, [H.cx, H.y1 + 0.22, H.cz - 0.03], [-0.18, 0, 0]),
    part(box(0.05, 0.05, 0.01), "#ffd34a", { glow: "#ffd34a", gi: 1.3 }, [H.cx, H.y1 + 0.12, H.cz + 0.12], [0, 0, 0.78]),
  ),
  sweatband: (H) => head(part(band(H.w + 0.025, 0.04, H.d + 0.025), "#ffffff", { ds: true }, [H.cx, H.cy + 0.09, H.cz])),
  vikingHelm: (H) => head(
    part(half(0.63 * H.w, 14, 8), "#8d949c", { m: 0.8, r: 0.35 }, [H.cx, H.y1 - 0.1, H.cz]),
    part(rbox(0.03, 0.14, 0.03, 0.01), "#8d949c", { m: 0.8, r: 0.35 }, [H.cx, H.cy + 0.02, H.z1 + 0.01]),
    part(cone(0.045, 0.22, 7), "#efe6cc", { r: 0.5 }, [H.x1 + 0.06, H.y1 + 0.04, H.cz], [0, 0, -0.9]),
    part(cone(0.045, 0.22, 7), "#efe6cc", { r: 0.5 }, [H.x0 - 0.06, H.y1 + 0.04, H.cz], [0, 0, 0.9]),
  ),
  headphones: (H) => head(
    part(torus(0.58 * H.w, 0.022, 6, 16, PI), "#111", {}, [H.cx, H.cy + 0.04, H.cz]),
    part(cyl(0.065, 0.065, 0.05, 12), "#ff2fd2", { glow: "#ff2fd2", gi: 0.8 }, [H.x1 + 0.02, H.cy, H.cz], [0, 0, PI / 2]),
    part(cyl(0.065, 0.065, 0.05, 12), "#ff2fd2", { glow: "#ff2fd2", gi: 0.8 }, [H.x0 - 0.02, H.cy, H.cz], [0, 0, PI / 2]),
  ),
  shades: (H) => head(
    part(rbox(0.9 * H.w, 0.05, 0.02, 0.009), "#0a0a0a", { m: 0.6, r: 0.15 }, [H.cx, H.cy + 0.015, H.z1 + 0.01]),
    ...mirrored((s) => part(blob(0.38 * H.w, 0.06, 0.02, 2.6, 14, 8), "#0a0a0a", { m: 0.6, r: 0.15 }, [H.cx + s * 0.23 * H.w, H.cy + 0.008, H.z1 + 0.014])),
  ),
  kabuto: (H) => head(
    part(half(0.66 * H.w, 14, 8), "#1a1a1a", { m: 0.5, r: 0.4 }, [H.cx, H.y1 - 0.1, H.cz]),
    part(cyl(0.85 * H.w, 0.95 * H.w, 0.12, 14, true), "#9e1b22", { ds: true }, [H.cx, H.y1 - 0.15, H.cz - 0.03]),
    part(rbox(0.3, 0.12, 0.01, 0.004), "#ffcc33", { m: 0.8, r: 0.3 }, [H.cx, H.y1 + 0.05, H.z1 + 0.02]),
  ),
  heroMask: (H) => head(
    part(band(H.w + 0.02, 0.07, H.d + 0.02), "#d81d2a", { ds: true }, [H.cx, H.cy + 0.03, H.cz]),
    ...mirrored((s) => part(blob(0.08, 0.07, 0.02, 2.2, 12, 8), "#d81d2a", {}, [H.cx + s * 0.055, H.cy + 0.035, H.z1 + 0.006], [0, 0, s * 0.2])),
  ),
  crown,
  skullFace: (H) => head(
    ...mirrored((s) => part(blob(0.06, 0.06, 0.02, 2.2, 14, 8), "#050505", {}, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.003])),
    part(cone(0.018, 0.03, 3), "#050505", {}, [H.cx, H.cy - 0.04, H.z1 + 0.003], [0, 0, PI]),
    part(rbox(0.11, 0.02, 0.02, 0.007), "#050505", {}, [H.cx, H.cy - 0.09, H.z1 + 0.003]),
    ...[-2, -1, 0, 1, 2].map((i) => part(rbox(0.004, 0.036, 0.02, 0.001, 1), "#050505", {}, [H.cx + 0.022 * i, H.cy - 0.09, H.z1 + 0.004])),
  ),
  zombieEyes: (H) => head(...mirrored((s) => part(blob(0.04, 0.03, 0.02, 2.2, 12, 8), "#d6ff3a", { glow: "#d6ff3a", gi: 1.5 }, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.004]))),
  bandage: (H) => head(part(band(H.w + 0.02, 0.05, H.d + 0.02), "#e9e2cf", { ds: true }, [H.cx, H.cy + 0.1, H.cz], [0, 0, 0.3])),
  cowboyHat: (H) => head(
    part(cyl(1.05 * H.w, 1.05 * H.w, 0.025, 18), "#7a5230", {}, [H.cx, H.y1 - 0.02, H.cz], [0, 0, 0], [1, 1, 1.1]),
    part(cyl(0.45 * H.w, 0.55 * H.w, 0.16, 12), "#7a5230", {}, [H.cx, H.y1 + 0.06, H.cz]),
    part(cyl(0.56 * H.w, 0.56 * H.w, 0.03, 12), "#2a1a10", {}, [H.cx, H.y1, H.cz]),
  ),
  divingMask: (H) => head(
    part(rbox(0.9 * H.w, 0.1, 0.05, 0.02), "#9fe3ff", { op: 0.55, r: 0.05 }, [H.cx, H.cy + 0.02, H.z1 + 0.02]),
    part(band(H.w + 0.03, 0.03, H.d + 0.03), "#ffd400", {}, [H.cx, H.cy + 0.02, H.cz]),
    part(cyl(0.015, 0.015, 0.3, 6), "#ffd400", {}, [H.x1 + 0.02, H.cy + 0.12, H.cz]),
    // a rubber frame round the glass and a glint across it
    part(torus(1, 0.012, 6, 28), "#ffd400", {}, [H.cx, H.cy + 0.02, H.z1 + 0.045], [0, 0, 0], [0.45 * H.w, 0.05, 1]),
    part(rbox(0.02, 0.07, 0.004, 0.002, 1), "#ffffff", { op: 0.7, glow: "#ffffff", gi: 0.6 }, [H.cx - 0.2 * H.w, H.cy + 0.025, H.z1 + 0.047], [0, 0, -0.5]),
  ),
  santaHat: (H) => head(
    part(cyl(0.56 * H.w, 0.56 * H.w, 0.06, 14), "#ffffff", { r: 1 }, [H.cx, H.y1 - 0.04, H.cz]),
    part(cone(0.5 * H.w, 0.32, 12), "#c8102e", {}, [H.cx, H.y1 + 0.12, H.cz - 0.05], [-0.55, 0, 0]),
    part(sphere(0.045), "#ffffff", { r: 1 }, [H.cx, H.y1 + 0.23, H.cz - 0.2]),
  ),
  visor: (H) => head(
    part(rbox(H.w + 0.04, 0.07, 0.6 * H.d, 0.03, 3), "#00ffb2", { glow: "#00ffb2", gi: 1.8, op: 0.8 }, [H.cx, H.cy + 0.03, H.cz + 0.25 * H.d]),
    part(band(H.w + 0.05, 0.02, H.d + 0.04), "#20242b", { m: 0.8, ds: true }, [H.cx, H.cy + 0.07, H.cz]),
  ),
  mummyEyes: (H) => head(...mirrored((s) => part(blob(0.035, 0.035, 0.02, 2, 12, 8), "#ff3b1f", { glow: "#ff3b1f", gi: 2 }, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.004]))),
  dinoHood,

  lifepack: (H, T) => chest(
    part(rbox(0.42, 0.46, 0.18, 0.06, 3), "#e9edf2", {}, [0, T.cy + 0.02, T.z0 - 0.09]),
    part(rbox(0.3, 0.08, 0.04, 0.015), "#2a62d8", {}, [0, T.cy + 0.12, T.z0 - 0.19]),
    part(blob(0.06, 0.06, 0.03, 2.4, 12, 8), "#ff3b3b", { glow: "#ff3b3b", gi: 1.6 }, [0.1, T.cy - 0.08, T.z0 - 0.19]),
    part(blob(0.06, 0.06, 0.03, 2.4, 12, 8), "#3bff7a", { glow: "#3bff7a", gi: 1.6 }, [-0.02, T.cy - 0.08, T.z0 - 0.19]),
  ),
  antennaSmall: (H, T) => chest(
    part(cyl(0.008, 0.008, 0.35, 5), "#9aa3ad", { m: 0.7 }, [0.15, T.cy + 0.38, T.z0 - 0.1]),
    part(sphere(0.025), "#ff3b3b", { glow: "#ff3b3b" }, [0.15, T.cy + 0.56, T.z0 - 0.1]),
  ),
  katanaBack: (H, T) => chest(
    part(box(0.045, 0.85, 0.03), "#1b1b1f", {}, [0, T.cy, T.z0 - 0.04], [0, 0, 0.75]),
    part(rbox(0.035, 0.24, 0.035, 0.012), "#c9a14a", {}, [-0.29, T.cy + 0.29, T.z0 - 0.04], [0, 0, 0.75]),
    part(rbox(0.12, 0.03, 0.06, 0.01), "#c9a14a", { m: 0.7, r: 0.3 }, [-0.21, T.cy + 0.21, T.z0 - 0.04], [0, 0, 0.75]),
  ),
  chestPlate: (H, T) => chest(part(blob(0.78 * T.w, 0.62 * T.h, 0.06, 3.2, 22, 12), "#b7c0ca", { m: 0.9, r: 0.25 }, [0, T.cy + 0.04, T.z1 + 0.015])),
  capeRed: cape("#b3121f"),
  capeHero: cape("#d81d2a"),
  capeRoyal: cape("#6a0d1c", "#f2f2f2"),
  robotPack: (H, T) => chest(
    part(rbox(0.36, 0.4, 0.14, 0.04, 3), "#36414f", { m: 0.7, r: 0.4 }, [0, T.cy, T.z0 - 0.07]),
    ...mirrored((s) => part(cyl(0.05, 0.07, 0.14, 8), "#22282f", { m: 0.8 }, [s * 0.1, T.cy - 0.26, T.z0 - 0.08])),
    ...mirrored((s) => part(cyl(0.04, 0.01, 0.12, 8), "#3fe0ff", { glow: "#3fe0ff", gi: 2.5, op: 0.85 }, [s * 0.1, T.cy - 0.39, T.z0 - 0.08])),
  ),
  apron: (H, T) => [["spine", group(
    part(rbox(0.34, 0.6, 0.02, 0.008), "#ffffff", {}, [0, -0.02, T.zs1 - 0.02], [-0.08, 0, 0]),
    part(rbox(0.12, 0.08, 0.02, 0.008), "#d9d9d2", {}, [0.07, 0.02, T.zs1], [-0.08, 0, 0]),
  )]],
  airTank: (H, T) => chest(
    part(cyl(0.085, 0.085, 0.5, 12), "#c8ccd2", { m: 0.8, r: 0.3 }, [0, T.cy - 0.04, T.z0 - 0.1]),
    part(cyl(0.03, 0.03, 0.08, 8), "#333", {}, [0, T.cy + 0.25, T.z0 - 0.1]),
    part(rbox(0.3, 0.04, 0.03, 0.01), "#222", {}, [0, T.cy + 0.1, T.z0 - 0.02]),
  ),
  shieldBack: (H, T) => chest(
    part(cyl(0.27, 0.27, 0.04, 14), "#7a4b25", {}, [0, T.cy, T.z0 - 0.06], [PI / 2, 0, 0]),
    part(cyl(0.07, 0.07, 0.06, 10), "#a8b2bd", { m: 0.8 }, [0, T.cy, T.z0 - 0.08], [PI / 2, 0, 0]),
  ),
  furCollar: (H, T) => chest(part(torus(0.2, 0.07, 6, 14), "#d9c7a0", { r: 1 }, [0, T.y1 - 0.02, (T.z0 + T.z1) / 2], [PI / 2, 0, 0])),
  sack: (H, T) => chest(part(new SphereGeometry(0.26, 10, 8), "#7a5a34", { r: 1 }, [0.12, T.cy + 0.05, T.z0 - 0.2], [0, 0, 0], [1, 1.15, 0.9])),
  wingsLight,
  dinoSpikes,

  pauldrons: () => [
    ["upperarm_L", part(half(0.13, 10, 6), "#a8b2bd", M85, [0.02, 0, 0], [0, 0, -0.35], [1, 0.8, 1])],
    ["upperarm_R", part(half(0.13, 10, 6), "#a8b2bd", M85, [-0.02, 0, 0], [0, 0, 0.35], [1, 0.8, 1])],
  ],
  pauldronsRed: () => [
    ["upperarm_L", part(rbox(0.2, 0.16, 0.22, 0.035), "#9e1b22", {}, [0.03, -0.04, 0], [0, 0, -0.3])],
    ["upperarm_R", part(rbox(0.2, 0.16, 0.22, 0.035), "#9e1b22", {}, [-0.03, -0.04, 0], [0, 0, 0.3])],
  ],
  shoulderLights: () => [
    ["upperarm_L", part(rbox(0.16, 0.05, 0.2, 0.02), "#00ffb2", { glow: "#00ffb2", gi: 1.5 }, [0.03, 0.02, 0])],
    ["upperarm_R", part(rbox(0.16, 0.05, 0.2, 0.02), "#00ffb2", { glow: "#00ffb2", gi: 1.5 }, [-0.03, 0.02, 0])],
  ],
  toolBelt: () => [["hips", group(
    part(band(0.5, 0.07, 0.42), "#5a3a1c", { ds: true }, [0, -0.02, 0.02]),
    part(rbox(0.1, 0.14, 0.08, 0.025), "#6d4a26", {}, [0.2, -0.08, 0.15]),
    part(rbox(0.03, 0.18, 0.03, 0.01), "#9aa3ad", { m: 0.8 }, [-0.2, -0.08, 0.17]),
    part(rbox(0.09, 0.04, 0.05, 0.012), "#9aa3ad", { m: 0.8 }, [-0.2, 0, 0.17]),
  )]],
  robeSkirt: () => [["hips", part(cyl(0.24, 0.34, 0.75, 12), "#3b2a8c", {}, [0, -0.38, 0.01])]],
  bandana: () => [["neck", part(cone(0.15, 0.16, 4), "#c8202f", {}, [0, 0.01, 0.06], [PI, PI / 4, 0], [1, 1, 0.7])]],
  holster: () => [
    ["thigh_R", group(
      part(rbox(0.07, 0.18, 0.1, 0.025), "#5a3a1d", {}, [-0.1, -0.12, 0]),
      part(rbox(0.04, 0.08, 0.04, 0.012), "#333", { m: 0.6 }, [-0.1, 0.01, 0.02]),
    )],
    ["hips", part(band(0.5, 0.05, 0.42), "#5a3a1d", { ds: true }, [0, -0.02, 0.02])],
  ],
  flippers: () => [
    ["foot_L", part(flipper(), "#ffd400", {}, [0, -0.1, 0.12])],
    ["foot_R", part(flipper(), "#ffd400", {}, [0, -0.1, 0.12])],
  ],
  dinoTail: () => [["hips", part(cone(0.14, 0.7, 8), "#3fa34d", {}, [0, -0.12, -0.42], [-PI / 2 - 0.35, 0, 0])]],
};
