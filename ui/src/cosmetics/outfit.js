// Outfit skins: palette repaint of the body regions, patterns, and gear on the bones.

import { BufferAttribute, Matrix4, Vector3 } from "three";
import { outfitLooks } from "./looks.js";
import { regionOf } from "./patterns.js";
import { dominantSlot, linearPalette, outfitColour } from "./outfit_colour.js";
import { gearBuilders } from "./gear.js";
import { cached } from "./cache.js";

function firstSkinnedMesh(root) {
  let found = null;
  root.traverse((o) => {
    if (!found && o.isSkinnedMesh) found = o;
  });
  return found;
}

function jointNames(mesh) {
  return (k) => mesh.skeleton?.bones[k]?.name ?? "";
}

function dominantJoint(joints, weights, i) {
  const slot = dominantSlot(weights.getX(i), weights.getY(i), weights.getZ(i), weights.getW(i));
  return joints.getComponent(i, slot);
}

export function outfitGeometry(geometry, look, nameOf) {
  const copy = geometry.clone();
  const colours = geometry.getAttribute("color");
  const joints = geometry.getAttribute("skinIndex");
  const weights = geometry.getAttribute("skinWeight");
  if (!colours || !joints) return copy;
  const pos = geometry.getAttribute("position");
  const pal = linearPalette(look);
  const out = new Float32Array(pos.count * 3);
  for (let i = 0; i < pos.count; i++) {
    // getX and friends already turn normalized integers into fractions.
    const rgb = [colours.getX(i), colours.getY(i), colours.getZ(i)];
    const region = regionOf(nameOf(weights ? dominantJoint(joints, weights, i) : joints.getX(i)));
    const c = outfitColour(look, pal, region, rgb, [pos.getX(i), pos.getY(i), pos.getZ(i)]);
    out.set(c, i * 3);
  }
  copy.setAttribute("color", new BufferAttribute(out, 3));
  return copy;
}

const boxCache = new WeakMap();

const HEAD_FALLBACK = [[-0.16, 1.53, -0.15], [0.16, 1.88, 0.21]];
const CHEST_FALLBACK = [[-0.27, 1.13, -0.21], [0.29, 1.49, 0.28]];

function boxRecord([min, max], origin) {
  const r = {
    x0: min[0] - origin.x, x1: max[0] - origin.x,
    y0: min[1] - origin.y, y1: max[1] - origin.y,
    z0: min[2] - origin.z, z1: max[2] - origin.z,
  };
  return { ...r, cx: (r.x0 + r.x1) / 2, cy: (r.y0 + r.y1) / 2, cz: (r.z0 + r.z1) / 2, w: r.x1 - r.x0, h: r.y1 - r.y0, d: r.z1 - r.z0 };
}

function bindPosition(mesh, name) {
  const bones = mesh.skeleton?.bones ?? [];
  const k = bones.findIndex((b) => b.name === name);
  if (k < 0) return new Vector3();
  return new Vector3().setFromMatrixPosition(new Matrix4().copy(mesh.skeleton.boneInverses[k]).invert());
}

function boneBoxes(mesh) {
  const g = mesh.geometry;
  const pos = g.getAttribute("position");
  const joints = g.getAttribute("skinIndex");
  const weights = g.getAttribute("skinWeight");
  const nameOf = jointNames(mesh);
  const boxes = new Map();
  if (!pos || !joints) return boxes;
  for (let i = 0; i < pos.count; i++) {
    const name = nameOf(weights ? dominantJoint(joints, weights, i) : joints.getX(i));
    let b = boxes.get(name);
    if (!b) boxes.set(name, (b = [[Infinity, Infinity, Infinity], [-Infinity, -Infinity, -Infinity]]));
    const p = [pos.getX(i), pos.getY(i), pos.getZ(i)];
    for (let k = 0; k < 3; k++) {
      b[0][k] = Math.min(b[0][k], p[k]);
      b[1][k] = Math.max(b[1][k], p[k]);
    }
  }
  return boxes;
}

export function regionBoxes(mesh) {
  if (boxCache.has(mesh.geometry)) return boxCache.get(mesh.geometry);
  const boxes = boneBoxes(mesh);
  const head = boxes.get("head") ?? HEAD_FALLBACK;
  const chest = boxes.get("chest") ?? CHEST_FALLBACK;
  const spine = boxes.get("spine") ?? chest;
  const spinePos = bindPosition(mesh, "spine");
  const T = boxRecord(chest, bindPosition(mesh, "chest"));
  T.zs1 = spine[1][2] - spinePos.z;
  const result = { H: boxRecord(head, bindPosition(mesh, "head")), T };
  boxCache.set(mesh.geometry, result);
  return result;
}

const outfitGeometries = new Map();
const outfitMaterials = new Map();

function outfitMaterial(material, look) {
  const m = material.clone();
  if (look.metal) {
    m.metalness = 0.55;
    m.roughness = 0.38;
  }
  if (look.glow) {
    m.emissive.setStyle(look.glow);
    m.emissiveIntensity = 0.015;
  }
  return m;
}

function attachGear(root, look, boxes) {
  const bones = new Map();
  root.traverse((o) => {
    if (o.isBone && !bones.has(o.name)) bones.set(o.name, o);
  });
  for (const name of look.gear) {
    const builder = gearBuilders[name];
    if (!builder) continue;
    for (const [boneName, obj] of builder(boxes.H, boxes.T)) {
      const bone = bones.get(boneName);
      if (!bone) continue;
      obj.userData.outfitGear = true;
      bone.add(obj);
    }
  }
}

export function applyOutfit(root, outfitId) {
  const look = outfitLooks[outfitId];
  const first = look && firstSkinnedMesh(root);
  if (!first) return root;
  const nameOf = jointNames(first);
  const boxes = regionBoxes(first);
  const restyle = look.metal || look.glow;
  root.traverse((o) => {
    if (!o.isSkinnedMesh) return;
    const source = o.geometry;
    o.geometry = cached(outfitGeometries, outfitId, source, () => outfitGeometry(source, look, nameOf));
    if (restyle) {
      const one = (m) => cached(outfitMaterials, outfitId, m, () => outfitMaterial(m, look));
      o.material = Array.isArray(o.material) ? o.material.map(one) : one(o.material);
    }
  });
  attachGear(root, look, boxes);
  return root;
}
