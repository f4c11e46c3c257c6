// Outfit gear: accessories of primitive shapes, placed from the head box H and
// torso box T in the frame of the bone they hang on.

import {
  BoxGeometry, ConeGeometry, CylinderGeometry, DoubleSide, Group, Mesh, MeshStandardMaterial,
  PlaneGeometry, Shape, ShapeGeometry, SphereGeometry, TorusGeometry, Color,
} from "three";

const PI = Math.PI;
const materials = new Map();

export function gearMaterial(hex, opts = {}) {
  const key = `${hex}|${JSON.stringify(Object.entries(opts).sort(([a], [b]) => (a < b ? -1 : 1)))}`;
  let m = materials.get(key);
  if (m) return m;
  m = new MeshStandardMaterial({ color: new Color().setStyle(hex), roughness: opts.r ?? 0.75, metalness: opts.m ?? 0, flatShading: true });
  if (opts.op !== undefined) {
    m.transparent = true;
    m.opacity = opts.op;
    m.depthWrite = false;
  }
  if (opts.glow) {
    m.emissive = new Color().setStyle(opts.glow);
    m.emissiveIntensity = opts.gi ?? 1.2;
  }
  if (opts.ds) m.side = DoubleSide;
  materials.set(key, m);
  return m;
}

function part(geometry, hex, opts, at, rot = [0, 0, 0], scale = [1, 1, 1]) {
  const m = new Mesh(geometry, gearMaterial(hex, opts));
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

const M85 = { m: 0.85, r: 0.3 };

function beard(hex, L) {
  return (H) => [["head", group(
    part(box(0.92 * H.w, 0.1, 0.06), hex, { r: 1 }, [H.cx, H.y0 + 0.075, H.z1 - 0.015]),
    part(box(0.7 * H.w, 0.08 * L, 0.07), hex, { r: 1 }, [H.cx, H.y0 + 0.02 - 0.03 * L, H.z1 - 0.025], [-0.15, 0, 0]),
    part(box(0.2 * H.w, 0.025, 0.02), "#3a1010", {}, [H.cx, H.y0 + 0.085, H.z1 + 0.017]),
  )]];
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
    if (collar) g.add(part(box(0.62, 0.06, 0.12), collar, { r: 1 }, [0, T.y1 - 0.02, T.z0 + 0.02]));
    return [["chest", g]];
  };
}

function mirrored(make) {
  return [1, -1].map((s) => make(s));
}

function ninjaHood(H) {
  const e = H.y0 + 0.52 * H.h;
  const hood = ["#17181d", { r: 0.9 }];
  return [["head", group(
    part(box(H.w + 0.04, H.y1 - e - 0.02, H.d + 0.04), ...hood, [H.cx, (e + 0.035 + H.y1 + 0.02) / 2, H.cz]),
    part(box(H.w + 0.04, e - 0.04 - H.y0 + 0.03, H.d + 0.04), ...hood, [H.cx, (H.y0 - 0.03 + e - 0.04) / 2, H.cz]),
    part(box(H.w + 0.05, 0.045, H.d + 0.05), "#c4202f", {}, [H.cx, e + 0.07, H.cz]),
    part(box(0.05, 0.22, 0.015), "#c4202f", { ds: true }, [0.04, e - 0.02, H.z0 - 0.04], [0.4, 0, 0.2]),
    part(box(0.05, 0.2, 0.015), "#c4202f", { ds: true }, [-0.03, e - 0.03, H.z0 - 0.05], [0.5, 0, -0.25]),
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

function dinoHood(H) {
  const hood = ["#3fa34d", { r: 0.9 }];
  const g = group(
    part(box(H.w + 0.08, 0.12, H.d + 0.1), ...hood, [H.cx, H.y1 + 0.02, H.cz]),
    part(box(H.w + 0.08, 0.14, 0.2), ...hood, [H.cx, H.y1, H.z1 + 0.1]),
    part(box(0.95 * H.w, 0.05, 0.2), "#ffffff", {}, [H.cx, H.y1 - 0.06, H.z1 + 0.1]),
    ...[1, -1].map((s) => part(sphere(0.035), "#ffe14a", { glow: "#ffe14a", gi: 0.6 }, [H.cx + s * 0.09, H.y1 + 0.08, H.z1 + 0.1])),
  );
  for (let i = 0; i < 5; i++) g.add(part(cone(0.025, 0.05, 4), "#ffffff", {}, [H.cx - 0.12 + 0.06 * i, H.y1 - 0.1, H.z1 + 0.18], [PI, 0, 0]));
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
  bubble: (H) => head(
    part(new SphereGeometry(0.72 * Math.max(H.w, H.h), 18, 14), "#bfe6ff", { op: 0.28, r: 0.05, m: 0.3 }, [H.cx, H.cy, H.cz]),
    part(torus(0.55 * Math.max(H.w, H.d), 0.035, 8, 20), "#d0d6de", { m: 0.6, r: 0.3 }, [H.cx, H.y0 - 0.02, H.cz], [PI / 2, 0, 0]),
  ),
  ninjaHood,
  knightHelm: (H) => head(
    part(box(H.w + 0.06, H.h + 0.06, H.d + 0.06), "#a8b2bd", M85, [H.cx, H.cy + 0.015, H.cz]),
    part(box(0.85 * H.w, 0.035, 0.02), "#111", {}, [H.cx, H.cy + 0.03, H.z1 + 0.035]),
    part(box(0.02, 0.5 * H.h, 0.02), "#a8b2bd", M85, [H.cx, H.cy - 0.05, H.z1 + 0.04]),
    part(cone(0.07, 0.35, 6), "#c8202f", {}, [H.cx, H.y1 + 0.18, H.cz - 0.04], [-0.35, 0, 0]),
  ),
  tricorn: (H) => head(
    part(cyl(0.27, 0.27, 0.035, 3), "#1d1712", {}, [H.cx, H.y1, H.cz], [0, PI, 0]),
    part(cyl(0.14, 0.17, 0.13, 10), "#1d1712", {}, [H.cx, H.y1 + 0.06, H.cz]),
    part(box(0.08, 0.06, 0.01), "#f1f1f1", {}, [H.cx, H.y1 + 0.08, H.cz + 0.16]),
  ),
  eyepatch: (H) => head(
    part(box(0.07, 0.06, 0.02), "#0b0b0b", {}, [H.cx + 0.06, H.cy + 0.01, H.z1 + 0.005]),
    part(box(H.w + 0.02, 0.015, H.d + 0.02), "#0b0b0b", {}, [H.cx, H.cy + 0.05, H.cz], [0, 0, -0.25]),
  ),
  beardBlack: beard("#1a120d", 0.75),
  beardWhite: beard("#f0f0ee", 1.25),
  beardOrange: beard("#c4642a", 1.1),
  mustache: (H) => head(part(box(0.13, 0.025, 0.03), "#2a1d14", {}, [H.cx, H.y0 + 0.3 * H.h, H.z1 + 0.005])),
  robotHead: (H) => head(
    part(box(H.w + 0.08, H.h + 0.02, H.d + 0.06), "#5b6b80", { m: 0.8, r: 0.35 }, [H.cx, H.cy, H.cz]),
    part(box(0.85 * H.w, 0.08, 0.02), "#3fe0ff", { glow: "#3fe0ff", gi: 2.2 }, [H.cx, H.cy + 0.04, H.z1 + 0.035]),
    part(box(0.5 * H.w, 0.025, 0.02), "#222", {}, [H.cx, H.cy - 0.08, H.z1 + 0.035]),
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
    part(box(0.09, 0.1, 0.02), "#ffd34a", { m: 0.6 }, [H.cx, H.y1 + 0.03, H.z1 + 0.04]),
  ),
  hardHat: (H) => head(
    part(half(0.62 * H.w, 14, 8), "#ffd400", { r: 0.4 }, [H.cx, H.y1 - 0.08, H.cz]),
    part(cyl(0.66 * H.w, 0.68 * H.w, 0.025, 16), "#ffd400", { r: 0.4 }, [H.cx, H.y1 - 0.08, H.cz + 0.04]),
    part(box(0.025, 0.06, 0.9 * H.d), "#e6be00", {}, [H.cx, H.y1 + 0.02, H.cz]),
  ),
  wizardHat: (H) => head(
    part(cyl(0.95 * H.w, 0.95 * H.w, 0.025, 18), "#2c1f6e", {}, [H.cx, H.y1 - 0.03, H.cz]),
    part(cone(0.55 * H.w, 0.5, 12), "#2c1f6e", {}, [H.cx, H.y1 + 0.22, H.cz - 0.03], [-0.18, 0, 0]),
    part(box(0.05, 0.05, 0.01), "#ffd34a", { glow: "#ffd34a", gi: 1.3 }, [H.cx, H.y1 + 0.12, H.cz + 0.12], [0, 0, 0.78]),
  ),
  sweatband: (H) => head(part(box(H.w + 0.025, 0.04, H.d + 0.025), "#ffffff", {}, [H.cx, H.cy + 0.09, H.cz])),
  vikingHelm: (H) => head(
    part(half(0.63 * H.w, 14, 8), "#8d949c", { m: 0.8, r: 0.35 }, [H.cx, H.y1 - 0.1, H.cz]),
    part(box(0.03, 0.14, 0.03), "#8d949c", { m: 0.8, r: 0.35 }, [H.cx, H.cy + 0.02, H.z1 + 0.01]),
    part(cone(0.045, 0.22, 7), "#efe6cc", { r: 0.5 }, [H.x1 + 0.06, H.y1 + 0.04, H.cz], [0, 0, -0.9]),
    part(cone(0.045, 0.22, 7), "#efe6cc", { r: 0.5 }, [H.x0 - 0.06, H.y1 + 0.04, H.cz], [0, 0, 0.9]),
  ),
  headphones: (H) => head(
    part(torus(0.58 * H.w, 0.022, 6, 16, PI), "#111", {}, [H.cx, H.cy + 0.04, H.cz]),
    part(cyl(0.065, 0.065, 0.05, 12), "#ff2fd2", { glow: "#ff2fd2", gi: 0.8 }, [H.x1 + 0.02, H.cy, H.cz], [0, 0, PI / 2]),
    part(cyl(0.065, 0.065, 0.05, 12), "#ff2fd2", { glow: "#ff2fd2", gi: 0.8 }, [H.x0 - 0.02, H.cy, H.cz], [0, 0, PI / 2]),
  ),
  shades: (H) => head(part(box(0.9 * H.w, 0.05, 0.02), "#0a0a0a", { m: 0.6, r: 0.15 }, [H.cx, H.cy + 0.015, H.z1 + 0.01])),
  kabuto: (H) => head(
    part(half(0.66 * H.w, 14, 8), "#1a1a1a", { m: 0.5, r: 0.4 }, [H.cx, H.y1 - 0.1, H.cz]),
    part(cyl(0.85 * H.w, 0.95 * H.w, 0.12, 14, true), "#9e1b22", { ds: true }, [H.cx, H.y1 - 0.15, H.cz - 0.03]),
    part(box(0.3, 0.12, 0.01), "#ffcc33", { m: 0.8, r: 0.3 }, [H.cx, H.y1 + 0.05, H.z1 + 0.02]),
  ),
  heroMask: (H) => head(part(box(H.w + 0.02, 0.07, H.d + 0.02), "#d81d2a", {}, [H.cx, H.cy + 0.03, H.cz])),
  crown,
  skullFace: (H) => head(
    ...mirrored((s) => part(box(0.06, 0.06, 0.02), "#050505", {}, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.003])),
    part(box(0.03, 0.03, 0.02), "#050505", {}, [H.cx, H.cy - 0.04, H.z1 + 0.003]),
    part(box(0.11, 0.02, 0.02), "#050505", {}, [H.cx, H.cy - 0.09, H.z1 + 0.003]),
  ),
  zombieEyes: (H) => head(...mirrored((s) => part(box(0.04, 0.03, 0.02), "#d6ff3a", { glow: "#d6ff3a", gi: 1.5 }, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.004]))),
  bandage: (H) => head(part(box(H.w + 0.02, 0.05, H.d + 0.02), "#e9e2cf", {}, [H.cx, H.cy + 0.1, H.cz], [0, 0, 0.3])),
  cowboyHat: (H) => head(
    part(cyl(1.05 * H.w, 1.05 * H.w, 0.025, 18), "#7a5230", {}, [H.cx, H.y1 - 0.02, H.cz], [0, 0, 0], [1, 1, 1.1]),
    part(cyl(0.45 * H.w, 0.55 * H.w, 0.16, 12), "#7a5230", {}, [H.cx, H.y1 + 0.06, H.cz]),
    part(cyl(0.56 * H.w, 0.56 * H.w, 0.03, 12), "#2a1a10", {}, [H.cx, H.y1, H.cz]),
  ),
  divingMask: (H) => head(
    part(box(0.9 * H.w, 0.1, 0.05), "#9fe3ff", { op: 0.55, r: 0.05 }, [H.cx, H.cy + 0.02, H.z1 + 0.02]),
    part(box(H.w + 0.03, 0.03, H.d + 0.03), "#ffd400", {}, [H.cx, H.cy + 0.02, H.cz]),
    part(cyl(0.015, 0.015, 0.3, 6), "#ffd400", {}, [H.x1 + 0.02, H.cy + 0.12, H.cz]),
  ),
  santaHat: (H) => head(
    part(cyl(0.56 * H.w, 0.56 * H.w, 0.06, 14), "#ffffff", { r: 1 }, [H.cx, H.y1 - 0.04, H.cz]),
    part(cone(0.5 * H.w, 0.32, 12), "#c8102e", {}, [H.cx, H.y1 + 0.12, H.cz - 0.05], [-0.55, 0, 0]),
    part(sphere(0.045), "#ffffff", { r: 1 }, [H.cx, H.y1 + 0.23, H.cz - 0.2]),
  ),
  visor: (H) => head(
    part(box(H.w + 0.04, 0.07, 0.6 * H.d), "#00ffb2", { glow: "#00ffb2", gi: 1.8, op: 0.8 }, [H.cx, H.cy + 0.03, H.cz + 0.25 * H.d]),
    part(box(H.w + 0.05, 0.02, H.d + 0.04), "#20242b", { m: 0.8 }, [H.cx, H.cy + 0.07, H.cz]),
  ),
  mummyEyes: (H) => head(...mirrored((s) => part(box(0.035, 0.035, 0.02), "#ff3b1f", { glow: "#ff3b1f", gi: 2 }, [H.cx + s * 0.055, H.cy + 0.02, H.z1 + 0.004]))),
  dinoHood,

  lifepack: (H, T) => chest(
    part(box(0.42, 0.46, 0.18), "#e9edf2", {}, [0, T.cy + 0.02, T.z0 - 0.09]),
    part(box(0.3, 0.08, 0.04), "#2a62d8", {}, [0, T.cy + 0.12, T.z0 - 0.19]),
    part(box(0.06, 0.06, 0.03), "#ff3b3b", { glow: "#ff3b3b", gi: 1.6 }, [0.1, T.cy - 0.08, T.z0 - 0.19]),
    part(box(0.06, 0.06, 0.03), "#3bff7a", { glow: "#3bff7a", gi: 1.6 }, [-0.02, T.cy - 0.08, T.z0 - 0.19]),
  ),
  antennaSmall: (H, T) => chest(
    part(cyl(0.008, 0.008, 0.35, 5), "#9aa3ad", { m: 0.7 }, [0.15, T.cy + 0.38, T.z0 - 0.1]),
    part(sphere(0.025), "#ff3b3b", { glow: "#ff3b3b" }, [0.15, T.cy + 0.56, T.z0 - 0.1]),
  ),
  katanaBack: (H, T) => chest(
    part(box(0.045, 0.85, 0.03), "#1b1b1f", {}, [0, T.cy, T.z0 - 0.04], [0, 0, 0.75]),
    part(box(0.035, 0.24, 0.035), "#c9a14a", {}, [-0.29, T.cy + 0.29, T.z0 - 0.04], [0, 0, 0.75]),
    part(box(0.12, 0.03, 0.06), "#c9a14a", { m: 0.7, r: 0.3 }, [-0.21, T.cy + 0.21, T.z0 - 0.04], [0, 0, 0.75]),
  ),
  chestPlate: (H, T) => chest(part(box(0.78 * T.w, 0.62 * T.h, 0.06), "#b7c0ca", { m: 0.9, r: 0.25 }, [0, T.cy + 0.04, T.z1 + 0.015])),
  capeRed: cape("#b3121f"),
  capeHero: cape("#d81d2a"),
  capeRoyal: cape("#6a0d1c", "#f2f2f2"),
  robotPack: (H, T) => chest(
    part(box(0.36, 0.4, 0.14), "#36414f", { m: 0.7, r: 0.4 }, [0, T.cy, T.z0 - 0.07]),
    ...mirrored((s) => part(cyl(0.05, 0.07, 0.14, 8), "#22282f", { m: 0.8 }, [s * 0.1, T.cy - 0.26, T.z0 - 0.08])),
    ...mirrored((s) => part(cyl(0.04, 0.01, 0.12, 8), "#3fe0ff", { glow: "#3fe0ff", gi: 2.5, op: 0.85 }, [s * 0.1, T.cy - 0.39, T.z0 - 0.08])),
  ),
  apron: (H, T) => [["spine", group(
    part(box(0.34, 0.6, 0.02), "#ffffff", {}, [0, -0.02, T.zs1 - 0.02], [-0.08, 0, 0]),
    part(box(0.12, 0.08, 0.02), "#d9d9d2", {}, [0.07, 0.02, T.zs1], [-0.08, 0, 0]),
  )]],
  airTank: (H, T) => chest(
    part(cyl(0.085, 0.085, 0.5, 12), "#c8ccd2", { m: 0.8, r: 0.3 }, [0, T.cy - 0.04, T.z0 - 0.1]),
    part(cyl(0.03, 0.03, 0.08, 8), "#333", {}, [0, T.cy + 0.25, T.z0 - 0.1]),
    part(box(0.3, 0.04, 0.03), "#222", {}, [0, T.cy + 0.1, T.z0 - 0.02]),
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
    ["upperarm_L", part(box(0.2, 0.16, 0.22), "#9e1b22", {}, [0.03, -0.04, 0], [0, 0, -0.3])],
    ["upperarm_R", part(box(0.2, 0.16, 0.22), "#9e1b22", {}, [-0.03, -0.04, 0], [0, 0, 0.3])],
  ],
  shoulderLights: () => [
    ["upperarm_L", part(box(0.16, 0.05, 0.2), "#00ffb2", { glow: "#00ffb2", gi: 1.5 }, [0.03, 0.02, 0])],
    ["upperarm_R", part(box(0.16, 0.05, 0.2), "#00ffb2", { glow: "#00ffb2", gi: 1.5 }, [-0.03, 0.02, 0])],
  ],
  toolBelt: () => [["hips", group(
    part(box(0.5, 0.07, 0.42), "#5a3a1c", {}, [0, -0.02, 0.02]),
    part(box(0.1, 0.14, 0.08), "#6d4a26", {}, [0.2, -0.08, 0.15]),
    part(box(0.03, 0.18, 0.03), "#9aa3ad", { m: 0.8 }, [-0.2, -0.08, 0.17]),
    part(box(0.09, 0.04, 0.05), "#9aa3ad", { m: 0.8 }, [-0.2, 0, 0.17]),
  )]],
  robeSkirt: () => [["hips", part(cyl(0.24, 0.34, 0.75, 12), "#3b2a8c", {}, [0, -0.38, 0.01])]],
  bandana: () => [["neck", part(cone(0.15, 0.16, 4), "#c8202f", {}, [0, 0.01, 0.06], [PI, PI / 4, 0], [1, 1, 0.7])]],
  holster: () => [
    ["thigh_R", group(
      part(box(0.07, 0.18, 0.1), "#5a3a1d", {}, [-0.1, -0.12, 0]),
      part(box(0.04, 0.08, 0.04), "#333", { m: 0.6 }, [-0.1, 0.01, 0.02]),
    )],
    ["hips", part(box(0.5, 0.05, 0.42), "#5a3a1d", {}, [0, -0.02, 0.02])],
  ],
  flippers: () => [
    ["foot_L", part(box(0.13, 0.025, 0.32), "#ffd400", {}, [0, -0.1, 0.12])],
    ["foot_R", part(box(0.13, 0.025, 0.32), "#ffd400", {}, [0, -0.1, 0.12])],
  ],
  dinoTail: () => [["hips", part(cone(0.14, 0.7, 8), "#3fa34d", {}, [0, -0.12, -0.42], [-PI / 2 - 0.35, 0, 0])]],
};
