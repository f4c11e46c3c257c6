// Pickaxes and gliders assembled from primitives, coloured from their catalogue rows.

import {
  BufferGeometry, CanvasTexture, Color, ConeGeometry, CylinderGeometry, ExtrudeGeometry, Float32BufferAttribute,
  Group, LineBasicMaterial, LineSegments, Mesh, Shape, SphereGeometry, SRGBColorSpace, TorusGeometry,
} from "three";
import { RoundedBoxGeometry } from "three/examples/jsm/geometries/RoundedBoxGeometry.js";
import { findItem, gliderDefs, pickaxeDefs } from "./catalogue.js";
import { makeCanvas } from "./canvas.js";
import { solidMaterial, twoSided } from "./shapes.js";

const PI = Math.PI;
const pickMaterials = new Map();

function pickaxeMaterials(def) {
  let m = pickMaterials.get(def.id);
  if (m) return m;
  const std = (hex, roughness, metalness) => solidMaterial({ color: new Color().setStyle(hex), roughness, metalness });
  m = { handle: std(def.c[0], 0.7, 0), head: std(def.c[1], 0.3, 0.8), acc: std(def.c[2], 0.4, 0.3) };
  if (def.glow) {
    m.head.emissive = new Color().setStyle(def.glow);
    m.head.emissiveIntensity = 0.45;
  }
  pickMaterials.set(def.id, m);
  return m;
}

function panFace(head) {
  const face = head.clone();
  face.color = head.color.clone().lerp(new Color(0.55, 0.57, 0.6), 0.45);
  face.roughness = 0.35;
  face.metalness = 0.7;
  face.emissive = new Color(0, 0, 0);
  return face;
}

function mesh(geometry, material, at, rot = [0, 0, 0], scale = [1, 1, 1]) {
  const m = new Mesh(geometry, material);
  m.position.set(...at);
  m.rotation.set(...rot);
  m.scale.set(...scale);
  m.frustumCulled = false;
  return m;
}

// Boxes with bevelled edges, which catch the light as worked metal and wood do.
function bevel(w, h, d, r = Math.min(w, h, d) * 0.25) {
  const g = new RoundedBoxGeometry(w, h, d, 2, r);
  g.parameters = { ...g.parameters, width: w, height: h, depth: d, radius: r };
  return g;
}

const heads = {
  axe: (m) => [mesh(bevel(0.34, 0.3, 0.05, 0.015), m.head, [0.2, 0.68, 0]), mesh(bevel(0.1, 0.12, 0.08), m.head, [-0.1, 0.7, 0])],
  hammer: (m) => [mesh(bevel(0.44, 0.16, 0.16, 0.03), m.head, [0, 0.72, 0])],
  // a raised rim round a lighter, worn cooking face that catches the light
  pan: (m) => [
    mesh(new CylinderGeometry(0.22, 0.2, 0.04, 28), m.head, [0, 0.92, 0], [PI / 2, 0, 0]),
    mesh(new TorusGeometry(0.215, 0.018, 8, 40), m.head, [0, 0.92, 0.02]),
    mesh(new CylinderGeometry(0.198, 0.198, 0.004, 28), panFace(m.head), [0, 0.92, 0.021], [PI / 2, 0, 0]),
  ],
  wrench: (m) => [mesh(new TorusGeometry(0.13, 0.04, 6, 14, 1.5 * PI), m.head, [0, 0.82, 0], [0, 0, 0.75 * PI])],
  candy: (m) => [mesh(new TorusGeometry(0.16, 0.045, 8, 16, PI), m.head, [-0.16, 0.72, 0])],
  scythe: (m) => [mesh(new TorusGeometry(0.4, 0.035, 6, 20, 0.7 * PI), m.head, [0, 0.42, 0], [0, 0, 0.35 * PI])],
  sword: (m) => [mesh(bevel(0.06, 0.75, 0.02, 0.008), m.head, [0, 1.05, 0]), mesh(bevel(0.3, 0.05, 0.06, 0.015), m.acc, [0, 0.67, 0])],
  pick: (m) => [
    mesh(bevel(0.62, 0.07, 0.07, 0.015), m.head, [0, 0.7, 0]),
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
  const handle = mesh(new CylinderGeometry(0.025, 0.03, 0.85, 8), m.handle, [0, 0.3, 0]);
  // a wrapped grip and a pommel at the end of the handle
  for (let i = 0; i < 4; i++) handle.add(mesh(new CylinderGeometry(0.034, 0.034, 0.03, 10), m.acc, [0, -0.34 + 0.045 * i, 0]));
  handle.add(mesh(new CylinderGeometry(0.04, 0.036, 0.04, 10), m.acc, [0, -0.43, 0]));
  g.add(handle);
  g.add(mesh(bevel(0.1, 0.12, 0.1, 0.02), m.acc, [0, 0.7, 0]));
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
  const canvas = makeCanvas(256, 128);
  paintCanopy(canvas.getContext("2d"), def);
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}

// The wing is a thick, arched parafoil: its middle rises above the line ties and
// its tips droop, so that from the front it shows a curved band, not an edge.
const WING_ARCH = 0.8, WING_THICK = 0.14;

function wingGeometry() {
  const s = new Shape();
  s.moveTo(-2.4, 0);
  s.quadraticCurveTo(0, 0.9, 2.4, 0);
  s.lineTo(1.6, -0.5);
  s.lineTo(0, -0.25);
  s.lineTo(-1.6, -0.5);
  s.lineTo(-2.4, 0);
  const g = new ExtrudeGeometry(s, { depth: WING_THICK, bevelEnabled: true, bevelThickness: 0.02, bevelSize: 0.02, bevelSegments: 2, curveSegments: 12, steps: 1 });
  g.translate(0, 0, -WING_THICK / 2);
  const pos = g.getAttribute("position");
  const uv = g.getAttribute("uv");
  const tie = (1.4 / 2.4) ** 2;
  for (let i = 0; i < pos.count; i++) {
    const x = pos.getX(i), y = pos.getY(i);
    uv.setXY(i, (x + 2.4) / 4.8, (y + 0.5) / 1.4);
    // thicker towards the leading edge, like a wing's section
    const chord = Math.max(0, Math.min(1, (y + 0.5) / 1.4));
    pos.setZ(i, pos.getZ(i) * (0.5 + chord) + WING_ARCH * (tie - (x / 2.4) ** 2));
  }
  g.computeVertexNormals();
  return g;
}

function canopyMesh(def, material) {
  if (def.shape === "wing") {
    const m = mesh(wingGeometry(), material, [0, 2.6, 0], [-PI / 2 + 0.25, 0, 0]);
    return m;
  }
  const cap = capOf(def.shape);
  const m = mesh(twoSided(new SphereGeometry(RADIUS, 24, 8, 0, PI * 2, 0, cap.angle)), material, [0, cap.height, 0]);
  m.scale.set(1, cap.squash, 1);
  // a hem round the rim gives the thin cloth an edge that reads from the side
  // a plain canopy keeps to its one colour: its hem is a lighter shade of it
  const hemColour = def.pattern === "solid" ? new Color().setStyle(def.c[0]).lerp(new Color(1, 1, 1), 0.35) : new Color().setStyle(def.c[1]);
  const hem = solidMaterial({ color: hemColour, roughness: 0.6 });
  const r = RADIUS * Math.sin(cap.angle), y = RADIUS * Math.cos(cap.angle);
  m.add(mesh(new TorusGeometry(r, 0.05, 6, 48), hem, [0, y, 0], [PI / 2, 0, 0], [1, 1, 1 / cap.squash]));
  return m;
}

export function buildGlider(itemId) {
  const def = definition(itemId, gliderDefs[0]);
  // the canopy's underside is geometry, so that it shares the solid tools' program
  const material = solidMaterial({ map: canopyTexture(def), roughness: 0.7 });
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
