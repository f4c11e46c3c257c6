// Item pictures: every item drawn once into one offscreen target, read back,
// turned into sRGB and kept as a PNG data URL for the life of the page.

import {
  AnimationMixer, Box3, DirectionalLight, HemisphereLight, PerspectiveCamera, RGBAFormat, Scene,
  UnsignedByteType, Vector3, WebGLRenderer, WebGLRenderTarget,
} from "three";
import { findItem } from "./catalogue.js";
import { buildSkin, loadModel, loadedModels, modelIdFor } from "./models.js";
import { buildGlider, buildPickaxe } from "./tools.js";

export const failureText = "תצוגת הפריט לא נטענה";

function srgbEncode(v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * Math.pow(v, 1 / 2.4) - 0.055;
}

export const srgbTable = Uint8Array.from({ length: 256 }, (_, i) => Math.floor(255 * srgbEncode(i / 255) + 0.5));

let renderer = null;
let stage = null;
const thumbnails = new Map();
const drawing = new Map();

function makeStage(size) {
  const scene = new Scene();
  scene.add(new HemisphereLight(0xffffff, 0x444466, 1.6));
  const sun = new DirectionalLight(0xffffff, 2.2);
  sun.position.set(1, 2, 3);
  scene.add(sun, sun.target);
  const camera = new PerspectiveCamera(30, 1, 0.1, 40);
  const target = new WebGLRenderTarget(size, size, { format: RGBAFormat, type: UnsignedByteType, samples: 0, depthBuffer: true });
  const canvas = document.createElement("canvas");
  canvas.width = size;
  canvas.height = size;
  return { size, scene, camera, target, pixels: new Uint8Array(size * size * 4), canvas, ctx: canvas.getContext("2d") };
}

function buildObject(id) {
  const item = findItem(id) ?? { type: "skin", id: "skin.flint" };
  if (item.type === "pickaxe") {
    const o = buildPickaxe(item.id);
    o.rotation.set(0, 0.6, -0.5);
    return o;
  }
  if (item.type === "glider") {
    const o = buildGlider(item.id);
    o.rotation.set(0.25, 0.4, 0);
    return o;
  }
  const model = loadedModels.get(modelIdFor(item.id));
  if (!model) throw new Error(`model ${modelIdFor(item.id)} is not loaded`);
  const o = buildSkin(model, item.id);
  o.rotation.y = 0.35;
  const idle = model.animations.find((c) => c.name === "idle");
  if (idle) {
    const mixer = new AnimationMixer(o);
    mixer.clipAction(idle).play();
    mixer.update(0.3);
  }
  return o;
}

// Skinned meshes count with their posed vertices, everything else with its
// geometry's bounds carried into world space.
export function worldBox(object) {
  object.updateMatrixWorld(true);
  const box = new Box3();
  const v = new Vector3();
  const part = new Box3();
  object.traverse((o) => {
    const g = o.geometry;
    if (!g || !g.getAttribute("position")) return;
    if (o.isSkinnedMesh) {
      const n = g.getAttribute("position").count;
      for (let i = 0; i < n; i++) box.expandByPoint(o.getVertexPosition(i, v).applyMatrix4(o.matrixWorld));
      return;
    }
    if (!g.boundingBox) g.computeBoundingBox();
    box.union(part.copy(g.boundingBox).applyMatrix4(o.matrixWorld));
  });
  return box;
}

export function frameCamera(camera, box) {
  const c = box.getCenter(new Vector3());
  const s = box.getSize(new Vector3());
  const d = (Math.max(s.x, s.y, s.z) / (2 * Math.tan((15 * Math.PI) / 180))) * 1.2;
  camera.position.set(c.x, c.y, c.z + d + s.z / 2);
  camera.far = Math.max(40, 4 * d);
  camera.updateProjectionMatrix();
  camera.lookAt(c);
  return { centre: c, distance: d };
}

function renderPixels(object) {
  const { scene, camera, target, pixels, size } = stage;
  frameCamera(camera, worldBox(object));
  scene.add(object);
  try {
    renderer.setRenderTarget(target);
    renderer.setClearColor(0x000000, 0);
    renderer.clear();
    renderer.render(scene, camera);
    renderer.readRenderTargetPixels(target, 0, 0, size, size, pixels);
  } finally {
    renderer.setRenderTarget(null);
    renderer.setClearColor(0x000000, 1);
    scene.remove(object);
  }
}

// Bottom-up linear read-back to a top-down sRGB image.
export function encodePixels(pixels, size, out) {
  const row = size * 4;
  for (let r = 0; r < size; r++) {
    const src = (size - 1 - r) * row;
    const dst = r * row;
    for (let i = 0; i < row; i += 4) {
      out[dst + i] = srgbTable[pixels[src + i]];
      out[dst + i + 1] = srgbTable[pixels[src + i + 1]];
      out[dst + i + 2] = srgbTable[pixels[src + i + 2]];
      out[dst + i + 3] = pixels[src + i + 3];
    }
  }
  return out;
}

export function thumb(id, size) {
  stage ??= makeStage(size);
  const object = buildObject(id);
  renderPixels(object);
  const image = stage.ctx.createImageData(stage.size, stage.size);
  encodePixels(stage.pixels, stage.size, image.data);
  stage.ctx.putImageData(image, 0, 0);
  return stage.canvas.toDataURL("image/png");
}

function ensureRenderer() {
  // A failed creation leaves renderer unset, so the next request tries again.
  renderer ??= new WebGLRenderer({ alpha: true, antialias: false });
}

export async function itemThumbnail(id) {
  if (thumbnails.has(id)) return thumbnails.get(id);
  if (drawing.has(id)) return drawing.get(id);
  const job = (async () => {
    ensureRenderer();
    if (id.startsWith("skin.")) await loadModel(modelIdFor(id));
    const url = thumb(id, 256);
    thumbnails.set(id, url);
    return url;
  })();
  drawing.set(id, job);
  try {
    return await job;
  } finally {
    drawing.delete(id);
  }
}

export async function hydratePreviews(root) {
  const elements = [...root.querySelectorAll("[data-preview]")];
  await Promise.all(elements.map(async (el) => {
    const id = el.getAttribute("data-preview");
    try {
      const url = await itemThumbnail(id);
      if (el.isConnected) el.src = url;
    } catch (err) {
      console.error("Item preview", id, err);
      el.alt = failureText;
    }
  }));
}
