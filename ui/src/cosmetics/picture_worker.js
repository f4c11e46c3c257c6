// The picture worker: draws item pictures off the page's thread, so that
// building shaders and rendering never hold up the page.
import { paintItem, warmUp } from "./painter.js";

self.onmessage = async ({ data }) => {
  if (data.warm) return warmUp().catch(() => {}); // a real picture reports any failure
  const { ticket, id, size } = data;
  try {
    self.postMessage({ ticket, png: await paintItem(id, size) });
  } catch (err) {
    self.postMessage({ ticket, error: err?.message ?? String(err) });
  }
};
