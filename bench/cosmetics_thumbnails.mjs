// Item pictures in headless Chromium with SwiftShader: a cold render of all 200,
// median drawing time per kind, and model download plus parse per model against
// a plain fetch of the same file as the reference.
// Run: node bench/cosmetics_thumbnails.mjs
import { statSync, readdirSync } from "node:fs";
import path from "node:path";
import { bundle, serve, launchBrowser, modelsDir } from "../tools/modelgen/page.mjs";

const entry = `
import { catalogueItems } from "./catalogue.js";
import { itemThumbnail } from "./thumbnails.js";
import { loadModel } from "./models.js";
import { baseSkins } from "./catalogue.js";
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
window.run = async () => {
  const t0 = performance.now();
  const perModel = [];
  for (const { id } of baseSkins) {
    const r0 = performance.now();
    const res = await fetch("./models/" + id + ".txt?raw");
    await res.arrayBuffer();
    const r1 = performance.now();
    await loadModel(id);
    perModel.push({ id, fetchMs: r1 - r0, loadMs: performance.now() - r1 });
  }
  const kinds = { skin: [], pickaxe: [], glider: [] };
  for (const it of catalogueItems()) {
    const s = performance.now();
    await itemThumbnail(it.id);
    kinds[it.type].push(performance.now() - s);
  }
  return { totalMs: performance.now() - t0, perModel, median: Object.fromEntries(Object.entries(kinds).map(([k, v]) => [k, median(v)])) };
};
`;

const dir = await bundle("cosmetics-bench", entry);
const { server, url } = await serve(dir);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.run);
  const r = await page.evaluate(() => window.run());
  const files = readdirSync(modelsDir).filter((f) => f.endsWith(".txt"));
  const bytes = files.reduce((n, f) => n + statSync(path.join(modelsDir, f)).size, 0);
  console.log(`all 200 pictures from a cold page (models included): ${r.totalMs.toFixed(0)} ms`);
  console.log(`median drawing per skin ${r.median.skin.toFixed(1)} ms, per pickaxe ${r.median.pickaxe.toFixed(1)} ms, per glider ${r.median.glider.toFixed(1)} ms`);
  for (const m of r.perModel) console.log(`  ${m.id.padEnd(10)} download+parse ${m.loadMs.toFixed(1)} ms, ratio to a plain fetch ${(m.loadMs / m.fetchMs).toFixed(2)}`);
  const load = r.perModel.map((m) => m.loadMs).sort((a, b) => a - b);
  console.log(`median download+parse per model ${load[Math.floor(load.length / 2)].toFixed(1)} ms`);
  console.log(`model files: ${files.length}, ${(bytes / 1e6).toFixed(2)} MB of base64 (${(bytes / files.length / 1e6).toFixed(2)} MB each on average)`);
} finally {
  await browser.close();
  server.close();
}
