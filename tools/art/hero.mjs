// Renders hero_scene.js (three.js) in headless Chromium into ui/assets/hero.jpg.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { dataBytes } from "./chromium.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const models = path.join(here, "..", "..", "ui", "models");

// Which character model plays which part in the picture.
const cast = { lead: "rival2", buddy: "rival1", glider: "zorb" };

// Wide like the hero box (about 2.9 : 1 at 1280 and 2.5 : 1 at 900 pixels), so the
// page crops little, and twice as wide as the box for sharp edges on dense screens.
export async function makeHero(page, outDir, { width = 2400, height = 840 } = {}) {
  const built = await esbuild.build({
    entryPoints: [path.join(here, "hero_scene.js")],
    bundle: true,
    format: "iife",
    globalName: "heroScene",
    write: false,
    logLevel: "warning",
  });
  const chars = {};
  for (const [role, id] of Object.entries(cast)) chars[role] = fs.readFileSync(path.join(models, id + ".txt"), "utf8").trim();
  await page.setContent("<!doctype html><body style='margin:0'></body>");
  await page.addScriptTag({ content: built.outputFiles[0].text });
  // heroScene is the bundle's global in the page
  const url = await page.evaluate(([w, h, c]) => window.heroScene.renderHero(w, h, c), [width, height, chars]);
  fs.writeFileSync(path.join(outDir, "hero.jpg"), dataBytes(url));
}
