#!/usr/bin/env node
// Screenshots of the home page's hero as the window shows it, for looking at the
// picture under the page's own gradients and crop:
//   node tools/art/hero_preview.mjs OUT [width ...]     (default widths 1280 900)
// Builds the interface into build/hero-preview and serves it from a loopback port.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { openPage } from "./chromium.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.join(here, "..", "..");
const [out, ...ws] = process.argv.slice(2);
if (!out) {
  console.error("usage: hero_preview.mjs OUT [width ...]");
  process.exit(2);
}
const widths = ws.length ? ws.map(Number) : [1280, 900];
const dist = path.join(repo, "build", "hero-preview");
execFileSync(process.execPath, [path.join(repo, "ui", "build.mjs"), "--out", dist], { stdio: "inherit" });

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".jpg": "image/jpeg", ".png": "image/png", ".woff2": "font/woff2" };
const server = http.createServer((req, res) => {
  const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
  const file = path.join(dist, path.normalize(rel));
  if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return res.writeHead(404).end();
  res.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" }).end(fs.readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

fs.mkdirSync(out, { recursive: true });
const { browser, page } = await openPage({ width: widths[0], height: 800 });
try {
  for (const w of widths) {
    await page.setViewportSize({ width: w, height: 800 });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.goto(url);
    const hero = page.locator(".hero").first();
    await hero.waitFor();
    await page.waitForFunction(() => [...document.images].every((i) => i.complete) && document.fonts.ready);
    await page.waitForTimeout(300);
    await hero.screenshot({ path: path.join(out, `hero-${w}.png`) });
    console.log(`${out}/hero-${w}.png`);
  }
} finally {
  await browser.close();
  server.close();
}
