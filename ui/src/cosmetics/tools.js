// Pickaxes and gliders assembled from primitives, coloured from their catalogue rows.

import {
  BoxGeometry, BufferGeometry, CanvasTexture, Color, ConeGeometry, CylinderGeometry, DoubleSide, Float32BufferAttribute,
  Group, LineBasicMaterial, LineSegments, Mesh, MeshStandardMaterial, Shape, ShapeGeometry, SphereGeometry, SRGBColorSpace, TorusGeometry,
} from "three";
import { findItem, gliderDefs, pickaxeDefs } from "./catalogue.js";

const PI = Math.PI;
const pickMaterials = new Map();

function pickaxeMaterials(def) {
  let m = pickMaterials.get(def.id);
  if (m) return m;
  const std = (hex, roughness, metalness) => new MeshStandardMaterial({ color: new Color().setStyle(hex), roughness, metalness });
  m = { handle: std(def.c[0], 0.7, 0), head: std(def.c[1], 0.3, 0.8), acc: std(def.c[2], 0.4, 0.3) };
  if (def.glow) {
    m.head.emissive = new Color().setStyle(def.glow);
    m.head.emissiveIntensity = 0.45;
  }
  pickMaterials.set(def.id, m);
  return m;
}

function mesh(geometry, material, at, rot = [0, 0, 0]) {
  const m = new Mesh(geometry, material);
  m.position.set(...at);
  m.rotation.set(...rot);
  m.frustumCulled = false;
  return m;
}

const heads = {
  axe: (m) => [mesh(new BoxGeometry(0.34, 0.3, 0.05), m.head, [0.2, 0.68, 0]), mesh(new BoxGeometry(0.1, 0.12, 0.08), m.head, [-0.1, 0.7, 0])],
  hammer: (m) => [mesh(new BoxGeometry(0.44, 0.16, 0.16), m.head, [0, 0.72, 0])],
  pan: (m) => [mesh(new CylinderGeometry(0.22, 0.2, 0.05, 20), m.head, [0, 0.92, 0], [PI / 2, 0, 0])],
  wrench: (m) => [mesh(new TorusGeometry(0.13, 0.04, 6, 14, 1.5 * PI), m.head, [0, 0.82, 0], [0, 0, 0.75 * PI])],
  candy: (m) => [mesh(new TorusGeometry(0.16, 0.045, 8, 16, PI), m.head, [-0.16, 0.72, 0])],
  scythe: (m) => [mesh(new TorusGeometry(0.4, 0.035, 6, 20, 0.7 * PI), m.head, [0, 0.42, 0], [0, 0, 0.35 * PI])],
  sword: (m) => [mesh(new BoxGeometry(0.06, 0.75, 0.02), m.head, [0, 1.05, 0]), mesh(new BoxGeometry(0.3, 0.05, 0.06), m.acc, [0, 0.67, 0])],
  pick: (m) => [
    mesh(new BoxGeometry(0.62, 0.07, 0.07), m.head, [0, 0.7, 0]),
    mesh(new ConeGeometry(0.045, 0.16, 6), m.head, [0.37, 0.7, 0], [0, 0, -PI / 2]),
    mesh(new ConeGeometry(0.045, 0.16, 6), m.head, [-0.37, 0.7, 0], [0, 0, PI / 2]),
  ],
};

function definition(itemId, fallback) {
  return findItem(itemId)?.def ?? fallback;
}

export function buildPickaxe(itemId) {
  const def = definition(itemId, pickaxeDefs[0]);
  const m = pickaxeMaterials(def);
  const g = new Group();
  g.add(mesh(new CylinderGeometry(0.025, 0.03, 0.85, 8), m.handle, [0, 0.3, 0]));
  g.add(mesh(new BoxGeometry(0.1, 0.12, 0.1), m.acc, [0, 0.7, 0]));
  for (const part of (heads[def.head] ?? heads.pick)(m)) g.add(part);
  return g;
}

const CAPS = {
  umbrella: { angle: 0.32 * PI, squash: 0.55, height: 2.3 },
  dome: { angle: 0.42 * PI, squash: 0.7, height: 2 },
};
const RADIUS = 2.3;
export const lineMeet = [0, 1.45, 0];

function capOf(shape) {
  return CAPS[shape] ?? CAPS.dome;
}

// Where the lines are tied to the canopy.
export function gliderAnchors(shape) {
  if (shape === "wing") return [[-1.4, 2.5, 0.1], [1.4, 2.5, 0.1], [-0.4, 2.55, -0.2], [0.4, 2.55, -0.2]];
  const cap = capOf(shape);
  const r = RADIUS * Math.sin(cap.angle);
  const y = cap.height + RADIUS * Math.cos(cap.angle) * cap.squash;
  return Array.from({ length: 6 }, (_, i) => {
    const a = (i * PI) / 3;
    return [r * Math.cos(a), y, r * Math.sin(a)];
  });
}

// Paints the canopy picture onto any 2D context of 256 × 128.
export function paintCanopy(ctx, def) {
  ctx.fillStyle = def.c[0];
  ctx.fillRect(0, 0, 256, 128);
  ctx.fillStyle = def.c[1];
  if (def.pattern === "stripes") {
    for (const x of [0, 64, 128, 192]) ctx.fillRect(x, 0, 32, 128);
  } else if (def.pattern === "checker") {
    for (let col = 0; col < 8; col++) {
      for (let row = 0; row < 4; row++) {
        if ((col + row) % 2) ctx.fillRect(col * 32, row * 32, 32, 32);
        else {
          // The opacity set here stays for every later cell.
          ctx.globalAlpha = 0.35;
          ctx.fillRect(0, 96, 256, 32);
        }
      }
    }
  }
}

export function canopyTexture(def) {
  const canvas = document.createElement("canvas");
  canvas.width = 256;
  canvas.height = 128;
  paintCanopy(canvas.getContext("2d"), def);
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}

function wingGeometry() {
  const s = new Shape();
  s.moveTo(-2.4, 0);
  s.quadraticCurveTo(0, 0.9, 2.4, 0);
  s.lineTo(1.6, -0.5);
  s.lineTo(0, -0.25);
  s.lineTo(-1.6, -0.5);
  s.lineTo(-2.4, 0);
  const g = new ShapeGeometry(s, 12);
  const pos = g.getAttribute("position");
  const uv = g.getAttribute("uv");
  for (let i = 0; i < pos.count; i++) uv.setXY(i, (pos.getX(i) + 2.4) / 4.8, (pos.getY(i) + 0.5) / 1.4);
  return g;
}

function canopyMesh(def, material) {
  if (def.shape === "wing") {
    const m = mesh(wingGeometry(), material, [0, 2.6, 0], [-PI / 2 + 0.25, 0, 0]);
    return m;
  }
  const cap = capOf(def.shape);
  const m = mesh(new SphereGeometry(RADIUS, 24, 8, 0, PI * 2, 0, cap.angle), material, [0, cap.height, 0]);
  m.scale.set(1, cap.squash, 1);
  return m;
}

export function buildGlider(itemId) {
  const def = definition(itemId, gliderDefs[0]);
  const material = new MeshStandardMaterial({ map: canopyTexture(def), side: DoubleSide, roughness: 0.7 });
  const g = new Group();
  g.add(canopyMesh(def, material));
  const points = gliderAnchors(def.shape).flatMap((a) => [...a, ...lineMeet]);
  const lines = new BufferGeometry();
  lines.setAttribute("position", new Float32BufferAttribute(points, 3));
  const ls = new LineSegments(lines, new LineBasicMaterial({ color: new Color().setStyle("#222222") }));
  ls.frustumCulled = false;
  g.add(ls);
  return g;
}
