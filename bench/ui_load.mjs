#!/usr/bin/env node
// Time from navigation to the first paint and to the first drawn state (the play
// bar showing its real offer), median of 20 loads in headless Chromium against
// the real launcher and the devserver, next to the browser's own DOMContentLoaded of the same page as
// the reference; the scripts the start-up loads and those left for later, plain
// and gzipped, against three.js itself; and the size of the whole embedded tree.
//   ZAVU_LAUNCHER=build/dev/zavu-launcher node bench/ui_load.mjs [--dist build/dev/ui-dist] [--loads 20]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { REPO } from "../tests/api/launcher.mjs";
import { startWorld } from "../tests/ui/harness.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const loads = Number(opt("--loads", 20));
const dist = path.resolve(REPO, opt("--dist", path.join(path.dirname(process.env.ZAVU_LAUNCHER || "build/dev/zavu-launcher"), "ui-dist")));

// Notes the moment the main button first offers something real.
const watchOffer = () => {
  document.addEventListener("DOMContentLoaded", () => {
    const btn = document.getElementById("mainBtn");
    const title = document.getElementById("stTitle");
    const check = () => {
      if (window.__offerAt === undefined && !btn.disabled && title.textContent !== "בודק עדכונים…") {
        window.__offerAt = performance.now();
      }
    };
    new MutationObserver(check).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
};

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function treeSize(dir) {
  let total = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    total += e.isDirectory() ? treeSize(p) : fs.statSync(p).size;
  }
  return total;
}

const world = await startWorld();
const offer = [];
const ready = [];
const paint = [];
let startupScripts = [];
try {
  for (let i = 0; i <= loads; i++) {
    const context = await world.browser.newContext({ viewport: { width: 1280, height: 780 } });
    const page = await context.newPage();
    await page.addInitScript(watchOffer);
    await page.goto(world.url);
    await page.waitForFunction(() => window.__offerAt !== undefined, null, { timeout: 30_000 });
    const t = await page.evaluate(() => ({
      offer: window.__offerAt,
      paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
      dcl: performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd,
      scripts: performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname).filter((p) => p.endsWith(".js")),
    }));
    startupScripts = t.scripts;
    await context.close();
    if (i === 0) continue; // the first load warms the browser's caches
    offer.push(t.offer);
    ready.push(t.dcl);
    paint.push(t.paint);
  }
} finally {
  await world.stop();
}

function scriptsUnder(dir, prefix = "/") {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? scriptsUnder(path.join(dir, e.name), `${prefix}${e.name}/`) : e.name.endsWith(".js") ? [`${prefix}${e.name}`] : []);
}

// Plain and gzipped bytes of the named files (the launcher sends them gzipped).
function sizes(files) {
  let plain = 0;
  let packed = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(f);
    plain += bytes.length;
    packed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { plain, packed };
}

const ms = (x) => `${x.toFixed(1)} ms`;
const kb = (x) => `${(x / 1024).toFixed(1)} KiB`;
const both = ({ plain, packed }) => `${kb(plain)} (gzip ${kb(packed)})`;
const inDist = (list) => list.map((p) => path.join(dist, p.slice(1)));
const startup = sizes(inDist(startupScripts));
const later = sizes(inDist(scriptsUnder(dist).filter((p) => !startupScripts.includes(p))));
const three = sizes([path.join(REPO, "node_modules/three/build/three.module.min.js")]);
console.log(`loads: ${loads} (median)`);
console.log(`first contentful paint: ${ms(median(paint))}`);
console.log(`first drawn state (play bar offer): ${ms(median(offer))}`);
console.log(`reference, DOMContentLoaded of the same page: ${ms(median(ready))}`);
console.log(`ratio offer / DOMContentLoaded: ${(median(offer) / median(ready)).toFixed(2)}`);
console.log(`scripts at start-up (${startupScripts.join(", ")}): ${both(startup)}; loaded later: ${both(later)}`);
console.log(`reference three.module.min.js: ${both(three)}; start-up ratio ${(startup.packed / three.packed).toFixed(2)} gzipped`);
console.log(`embedded tree (${dist}): ${kb(treeSize(dist))}`);
