// Draws one item's picture on the product-shot stage: builds it, poses a
// figure, frames it on its outline and renders it as a PNG file. Runs in the
// picture worker, or in the page where workers cannot draw.

import { AnimationMixer, Quaternion, Vector3 } from "three";
import { findItem } from "./catalogue.js";
import { buildSkin, loadModel, loadedModels, modelIdFor } from "./models.js";
import { buildGlider, buildPickaxe } from "./tools.js";
import { frameSilhouette, pointsBox, worldPoints } from "./framing.js";
import { makeRenderer, makeStage, tuneForStage } from "./stage.js";
import { makeCanvas, pngOf } from "./canvas.js";

// Figures share one height scale: the crop never gets tighter than a figure
// this tall, so a small figure stays smaller on its card than a big one.
export const FIGURE_HEIGHT = 1.75;

let renderer = null;
let staging = null; // the stage, once it is being built
let queue = Promise.resolve();

// The figure is turned to show its depth; neck and head turn back so that its
// eyes meet the player's.
function lookAtViewer(figure) {
  const up = new Vector3(0, 1, 0);
  for (const [name, yaw] of [["neck", -0.12], ["head", -0.2]]) {
    figure.getObjectByName(name)?.quaternion.premultiply(new Quaternion().setFromAxisAngle(up, yaw));
  }
}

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

// A figure stands from near the top down to the card's bottom, where the
// texts sit over its legs; a wide card shows it from the knees up.
export function figureFraming(aspect) {
  return { aspect, margin: 0.05, top: 0.04, bottom: 0, elevation: 0.12, minHeight: FIGURE_HEIGHT, zoom: aspect > 1.4 ? 1.3 : 1.1 };
}

function frameItem(stage, object, figure, size) {
  const points = worldPoints(object);
  const aspect = size.width / size.height;
  frameSilhouette(stage.camera, points, figure ? figureFraming(aspect) : { aspect, margin: 0.04, elevation: 0.05 });
  const { shadow } = stage;
  shadow.visible = figure;
  if (figure) {
    const box = pointsBox(points);
    const c = box.getCenter(new Vector3());
    shadow.position.set(c.x, box.min.y + 0.002, c.z);
    shadow.scale.setScalar(Math.max(box.max.x - box.min.x, box.max.z - box.min.z) * 1.3);
  }
}

function ensureStage() {
  // A failed creation leaves these unset, so the next request tries again.
  renderer ??= makeRenderer();
  staging ??= makeStage().catch((err) => {
    staging = null;
    throw err;
  });
  return staging;
}

// Pictures are drawn at twice their size each way and averaged down: in
// software WebGL that costs about half of what multisampling does.
export const SUPERSAMPLE = 2;

// The drawing averaged down to the picture's size: at exactly half size the
// canvas's bilinear filter takes the mean of each 2 x 2 block.
function downsampled(canvas, size) {
  const out = makeCanvas(size.width, size.height);
  out.getContext("2d").drawImage(canvas, 0, 0, size.width, size.height);
  return out;
}

async function drawNow(id, size) {
  const stage = await ensureStage();
  const { object, figure } = buildObject(id);
  tuneForStage(object);
  frameItem(stage, object, figure, size);
  renderer.setSize(size.width * SUPERSAMPLE, size.height * SUPERSAMPLE, false);
  stage.scene.add(object);
  try {
    renderer.setClearColor(0x000000, 0);
    renderer.clear();
    renderer.render(stage.scene, stage.camera);
    return await pngOf(downsampled(renderer.domElement, size));
  } finally {
    stage.scene.remove(object);
  }
}

// The PNG of an item at a size in pixels. Drawings take turns, since they
// share the stage; a skin's model is loaded first.
export async function paintItem(id, size) {
  asked++;
  try {
    if (id.startsWith("skin.")) await loadModel(modelIdFor(id));
    const turn = queue.then(() => drawNow(id, size));
    queue = turn.catch(() => {});
    return await turn;
  } finally {
    asked--;
  }
}

let asked = 0; // pictures asked for and not yet drawn

// Builds the stage and every shader program pictures use ahead of the first
// real picture, by drawing small pictures: the astronaut has the figure's,
// the contact shadow's and the gear's, which tools share; a glider adds its
// lines'. The astronaut's model downloads while the stage is built.
// Gives way as soon as real pictures are asked for.
export const warmUpItems = ["skin.astronaut", "glider.storm"];

export async function warmUp() {
  loadModel(modelIdFor(warmUpItems[0])).catch(() => {});
  await ensureStage();
  for (const id of warmUpItems) {
    if (asked > 0) return;
    await paintItem(id, { width: 16, height: 16 });
  }
}
