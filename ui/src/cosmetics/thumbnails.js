// Item pictures: every item drawn once per size on the product-shot stage,
// encoded as a PNG data URL and kept for the life of the page and, through the
// picture store, across launches.

import { AnimationMixer, Quaternion, Vector3 } from "three";
import { findItem } from "./catalogue.js";
import { buildSkin, loadModel, loadedModels, modelIdFor } from "./models.js";
import { buildGlider, buildPickaxe } from "./tools.js";
import { frameSilhouette, pointsBox, worldPoints } from "./framing.js";
import { makeRenderer, makeStage, tuneForStage } from "./stage.js";
import { storedPicture, storePicture } from "./picture_store.js";

export const failureText = "תצוגת הפריט לא נטענה";
export const defaultSize = { width: 256, height: 256 };
// Figures share one height scale: the crop never gets tighter than a figure
// this tall, so the small kid stays smaller on its card than the golem.
export const FIGURE_HEIGHT = 1.75;
const MAX_SIDE = 1024;

let renderer = null;
let stage = null;
let queue = Promise.resolve();
const thumbnails = new Map();
const drawing = new Map();

// Posed at 0.3 s of its idle clip, turned a little to show its depth.
function buildFigure(item) {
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
  lookAtViewer(o);
  return o;
}

// The figure is turned to show its depth; neck and head turn back so that its
// eyes meet the player's.
function lookAtViewer(figure) {
  const up = new Vector3(0, 1, 0);
  for (const [name, yaw] of [["neck", -0.12], ["head", -0.2]]) {
    figure.getObjectByName(name)?.quaternion.premultiply(new Quaternion().setFromAxisAngle(up, yaw));
  }
}

function buildObject(id) {
  const item = findItem(id) ?? { type: "skin", id: "skin.flint" };
  if (item.type === "pickaxe") {
    const o = buildPickaxe(item.id);
    o.rotation.set(0, 0.6, -0.5);
    return { object: o, figure: false };
  }
  if (item.type === "glider") {
    const o = buildGlider(item.id);
    o.rotation.set(0.25, 0.4, 0);
    return { object: o, figure: false };
  }
  return { object: buildFigure(item), figure: true };
}

function frameItem(object, figure, size) {
  const points = worldPoints(object);
  const aspect = size.width / size.height;
  frameSilhouette(stage.camera, points, { aspect, margin: 0.05, elevation: figure ? 0.12 : 0.05, minHeight: figure ? FIGURE_HEIGHT : 0 });
  const { shadow } = stage;
  shadow.visible = figure;
  if (figure) {
    const box = pointsBox(points);
    const c = box.getCenter(shadow.position);
    shadow.position.set(c.x, box.min.y + 0.002, c.z);
    shadow.scale.setScalar(Math.max(box.max.x - box.min.x, box.max.z - box.min.z) * 1.3);
  }
}

function ensureStage() {
  // A failed creation leaves the renderer unset, so the next request tries again.
  renderer ??= makeRenderer();
  stage ??= makeStage(renderer);
}

// Builds, frames and draws one item onto the renderer's own canvas and copies
// it out; drawings take turns, since they share the stage.
async function drawOnStage(id, size) {
  ensureStage();
  const { object, figure } = buildObject(id);
  tuneForStage(object);
  frameItem(object, figure, size);
  renderer.setSize(size.width, size.height, false);
  await renderer.compileAsync(object, stage.camera, stage.scene);
  stage.scene.add(object);
  try {
    renderer.setClearColor(0x000000, 0);
    renderer.clear();
    renderer.render(stage.scene, stage.camera);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    canvas.getContext("2d").drawImage(renderer.domElement, 0, 0);
    return canvas;
  } finally {
    stage.scene.remove(object);
  }
}

function encode(canvas) {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => {
      if (!blob) return reject(new Error("the picture could not be encoded"));
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    }, "image/png"),
  );
}

function draw(id, size) {
  const turn = queue.then(() => drawOnStage(id, size));
  queue = turn.catch(() => {});
  return turn.then(encode);
}

export function pictureSize(width, height) {
  const side = (v) => Math.max(16, Math.min(MAX_SIDE, Math.round(v)));
  return { width: side(width), height: side(height) };
}

// The PNG data URL of an item's picture at a size in device pixels.
export async function itemThumbnail(id, size = defaultSize) {
  const key = `${id}|${size.width}x${size.height}`;
  if (thumbnails.has(key)) return thumbnails.get(key);
  if (drawing.has(key)) return drawing.get(key);
  const job = (async () => {
    let url = await storedPicture(key);
    if (!url) {
      if (id.startsWith("skin.")) await loadModel(modelIdFor(id));
      url = await draw(id, size);
      storePicture(key, url);
    }
    thumbnails.set(key, url);
    return url;
  })();
  drawing.set(key, job);
  try {
    return await job;
  } finally {
    drawing.delete(key);
  }
}

// A picture as large as the element shows it, in device pixels; elements not
// laid out get the default size.
function sizeFor(el) {
  const w = el.clientWidth, h = el.clientHeight;
  if (!w || !h) return defaultSize;
  const ratio = globalThis.devicePixelRatio || 1;
  return pictureSize(w * ratio, h * ratio);
}

// Pictures the player can see come first.
function byVisibility(elements) {
  const seen = (el) => {
    const r = el.getBoundingClientRect();
    return r.bottom > 0 && r.top < (globalThis.innerHeight || 0);
  };
  return [...elements.filter(seen), ...elements.filter((el) => !seen(el))];
}

export async function hydratePreviews(root) {
  const elements = byVisibility([...root.querySelectorAll("[data-preview]")]);
  await Promise.all(
    elements.map(async (el) => {
      const id = el.getAttribute("data-preview");
      try {
        const url = await itemThumbnail(id, sizeFor(el));
        if (el.isConnected) el.src = url;
      } catch (err) {
        console.error("Item preview", id, err);
        el.alt = failureText;
        el.classList.add("failed");
      }
    }),
  );
}
