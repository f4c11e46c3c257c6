// Character models: loading, cloning and recolouring per colour style.

import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { clone as cloneSkinned } from "three/examples/jsm/utils/SkeletonUtils.js";
import { Color } from "three";
import { isOutfit, outfitBase, skinStyles } from "./catalogue.js";
import { styleColour } from "./colour.js";
import { applyOutfit } from "./outfit.js";
import { cached } from "./cache.js";

export const loadedModels = new Map();
const loads = new Map();

export function modelIdFor(itemId) {
  const part = String(itemId ?? "").split(".")[1] || "flint";
  return isOutfit(part) ? outfitBase(part) : part;
}

function decodeBase64(text) {
  const bin = atob(text.trim());
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes.buffer;
}

export function parseModel(buffer) {
  return new Promise((resolve, reject) => new GLTFLoader().parse(buffer, "", resolve, reject));
}

async function fetchModel(id) {
  let text;
  try {
    const res = await fetch(`./models/${id}.txt`);
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    text = await res.text();
  } catch {
    // a refused connection or a body cut short is a failed download like any other
    throw new Error("Model download failed");
  }
  const gltf = await parseModel(decodeBase64(text));
  loadedModels.set(id, { scene: gltf.scene, animations: gltf.animations });
}

// One load per model id; a failed load stays failed for the life of the page.
export function loadModel(id) {
  if (!loads.has(id)) loads.set(id, fetchModel(id));
  return loads.get(id);
}

const styleById = new Map(skinStyles.map((s) => [s.id, s]));
const styleGeometries = new Map();
const styleMaterials = new Map();

function attributeScale(attr) {
  if (!attr.normalized) return 1;
  if (attr.array instanceof Uint8Array) return 255;
  if (attr.array instanceof Uint16Array) return 65535;
  return 1;
}

export function styleGeometry(geometry, style) {
  const copy = geometry.clone();
  const src = geometry.getAttribute("color");
  if (!src) return copy;
  const attr = copy.getAttribute("color");
  const scale = attributeScale(src);
  const out = attr.array;
  const n = attr.itemSize;
  for (let i = 0; i < attr.count; i++) {
    const o = i * n;
    const [r, g, b] = styleColour(style, out[o] / scale, out[o + 1] / scale, out[o + 2] / scale);
    out[o] = scale === 1 ? r : Math.round(r * scale);
    out[o + 1] = scale === 1 ? g : Math.round(g * scale);
    out[o + 2] = scale === 1 ? b : Math.round(b * scale);
  }
  attr.needsUpdate = true;
  return copy;
}

export function styleMaterial(material, style) {
  const m = material.clone();
  if (style.metal !== undefined) {
    m.metalness = style.metal;
    m.roughness = 0.3;
  }
  if (style.glow !== undefined) {
    if (style.tint) m.emissive = new Color(...style.tint);
    else m.emissive = new Color().setStyle("#39ff9f");
    m.emissiveIntensity = style.glow;
  }
  return m;
}

const mapMaterial = (material, f) => (Array.isArray(material) ? material.map(f) : f(material));

function applyStyle(mesh, baseId, style) {
  const geomKey = `${baseId}|${style.id}`;
  mesh.geometry = cached(styleGeometries, geomKey, mesh.geometry, () => styleGeometry(mesh.geometry, style));
  mesh.material = mapMaterial(mesh.material, (m) => cached(styleMaterials, style.id, m, () => styleMaterial(m, style)));
}

export function buildSkin(model, itemId) {
  const root = cloneSkinned(model.scene);
  root.traverse((o) => {
    if (o.isMesh) o.frustumCulled = false;
  });
  const parts = String(itemId).split(".");
  if (isOutfit(parts[1])) return applyOutfit(root, parts[1]);
  const style = styleById.get(parts[2]);
  if (style) {
    const baseId = parts[1];
    root.traverse((o) => {
      if (o.isMesh) applyStyle(o, baseId, style);
    });
  }
  return root;
}
