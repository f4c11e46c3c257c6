// Item pictures: every item drawn once per size on the product-shot stage, in
// the picture worker where the browser can draw there, else in the page;
// kept as a PNG data URL for the life of the page and, through the picture
// store, across launches.

import { hasStoredPictures, storedPicture, storePicture } from "./picture_store.js";

export const failureText = "תצוגת הפריט לא נטענה";
export const defaultSize = { width: 256, height: 256 };
export const workerFile = "picture_worker.js";
const MAX_SIDE = 1024;

const thumbnails = new Map();
const drawing = new Map();
let worker; // undefined: not tried yet; null: drawing in the page
let tickets = 0;
const waiting = new Map();

function startWorker() {
  if (worker !== undefined) return worker;
  const able = typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined";
  worker = able ? new Worker(new URL(workerFile, document.baseURI), { type: "module" }) : null;
  worker?.addEventListener("message", ({ data }) => {
    const job = waiting.get(data.ticket);
    waiting.delete(data.ticket);
    if (data.error !== undefined) job?.reject(new Error(data.error));
    else job?.resolve(data.png);
  });
  // a worker that cannot start hands its pictures back to the page
  worker?.addEventListener("error", (e) => {
    e.preventDefault();
    worker = null;
    for (const job of waiting.values()) paintInPage(job.id, job.size).then(job.resolve, job.reject);
    waiting.clear();
  });
  return worker;
}

const paintInPage = async (id, size) => (await import("./painter.js")).paintItem(id, size);

async function paint(id, size) {
  const w = startWorker();
  if (!w) return paintInPage(id, size);
  const ticket = ++tickets;
  return new Promise((resolve, reject) => {
    waiting.set(ticket, { id, size, resolve, reject });
    w.postMessage({ ticket, id, size });
  });
}

// Lets the worker build its stage and shaders from the page's start, while the
// player is elsewhere, unless earlier pictures of this art are stored (they
// will mostly be shown again). The worker's script loads while the store is
// asked. The worker has its own thread, so this costs the page nearly nothing;
// drawing in the page is never started ahead: it would hold the page up.
export async function preparePictures() {
  const w = startWorker();
  if (!(await hasStoredPictures())) w?.postMessage({ warm: true });
}

function dataUrlOf(png) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(png);
  });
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
      url = await dataUrlOf(await paint(id, size));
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
