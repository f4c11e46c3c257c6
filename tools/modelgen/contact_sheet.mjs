// Contact sheets of every catalogue item's picture, for looking at art changes:
//   node tools/modelgen/contact_sheet.mjs OUT [--before DIR] [--ids a,b,...] [--per N] [--cell PX] [--silhouette]
// OUT receives one PNG per item (<id>.png) and sheet-<n>.png pages of N items
// (default 50). With --before DIR (an earlier OUT), each cell shows the earlier
// picture on the left and the current one on the right. --silhouette draws the
// sheets' pictures in flat black, to judge outlines alone.

import { mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { bundle, serve, launchBrowser } from "./page.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const out = args[0];
if (!out || out.startsWith("--")) {
  console.error("usage: contact_sheet.mjs OUT [--before DIR] [--ids a,b] [--per N] [--cell PX]");
  process.exit(2);
}
const beforeDir = opt("--before", null);
const per = Number(opt("--per", 50));
const cell = Number(opt("--cell", 160));
const only = (opt("--ids", "") || "").split(",").filter(Boolean);
const silhouette = args.includes("--silhouette");

const entry = `
import { catalogueItems } from "./catalogue.js";
import { itemThumbnail } from "./thumbnails.js";
window.items = catalogueItems().map((it) => ({ id: it.id, name: it.name }));
window.render = async (ids) => {
  const out = {};
  for (const id of ids) {
    const t = performance.now();
    out[id] = { url: await itemThumbnail(id), ms: performance.now() - t };
  }
  return out;
};
const load = (src) => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = src; });
// The picture at its place, or its outline in black.
const place = async (g, src, x, y, cell, black) => {
  if (!black) return g.drawImage(await load(src), x, y, cell, cell);
  const c = document.createElement("canvas");
  c.width = c.height = cell;
  const cg = c.getContext("2d");
  cg.drawImage(await load(src), 0, 0, cell, cell);
  cg.globalCompositeOperation = "source-in";
  cg.fillStyle = "#000";
  cg.fillRect(0, 0, cell, cell);
  g.drawImage(c, x, y);
};
window.sheet = async ({ cells, cell, cols, black }) => {
  const pair = cells.some((c) => c.before);
  const w = pair ? cell * 2 + 6 : cell, lh = 14;
  const c = document.createElement("canvas");
  c.width = cols * (w + 8) + 8;
  c.height = Math.ceil(cells.length / cols) * (cell + lh + 8) + 8;
  const g = c.getContext("2d");
  g.fillStyle = black ? "#d8d4e8" : "#1b1740"; g.fillRect(0, 0, c.width, c.height);
  g.font = "11px sans-serif"; g.textBaseline = "top";
  for (const [i, k] of cells.entries()) {
    const x = 8 + (i % cols) * (w + 8), y = 8 + Math.floor(i / cols) * (cell + lh + 8);
    g.fillStyle = black ? "#f4f2fa" : "#2a2460"; g.fillRect(x, y, w, cell);
    if (k.before) await place(g, k.before, x, y, cell, black);
    await place(g, k.after, pair ? x + cell + 6 : x, y, cell, black);
    g.fillStyle = black ? "#222" : "#eee"; g.fillText(k.id, x + 2, y + cell + 2);
  }
  return c.toDataURL("image/png");
};
window.ready = true;
`;

const bytes = (url) => Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
const dataUrl = (file) => "data:image/png;base64," + readFileSync(file).toString("base64");

const dir = await bundle("cosmetics-contact-sheet", entry);
const { server, url } = await serve(dir);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  page.on("console", (m) => m.type() === "error" && console.error(m.text()));
  await page.goto(url);
  await page.waitForFunction(() => window.ready);
  const items = (await page.evaluate(() => window.items)).filter((it) => !only.length || only.includes(it.id));
  const t0 = Date.now();
  const shots = await page.evaluate((ids) => window.render(ids), items.map((it) => it.id));
  console.log(`${items.length} pictures in ${Date.now() - t0} ms (models included)`);
  mkdirSync(out, { recursive: true });
  for (const it of items) writeFileSync(path.join(out, `${it.id}.png`), bytes(shots[it.id].url));
  const cols = Math.min(beforeDir ? 5 : 10, items.length);
  for (let p = 0; p * per < items.length; p++) {
    const cells = items.slice(p * per, (p + 1) * per).map((it) => {
      const prev = beforeDir && path.join(beforeDir, `${it.id}.png`);
      return { id: it.id, after: shots[it.id].url, before: prev && existsSync(prev) ? dataUrl(prev) : null };
    });
    const sheet = await page.evaluate((a) => window.sheet(a), { cells, cell, cols, black: silhouette });
    writeFileSync(path.join(out, `sheet-${p + 1}.png`), bytes(sheet));
  }
  console.log(`sheets in ${out}`);
} finally {
  await browser.close();
  server.close();
}
