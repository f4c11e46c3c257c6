// Renders hero_scene.js (three.js) in headless Chromium into ui/assets/hero.jpg.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { dataBytes } from "./chromium.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

export async function makeHero(page, outDir, { width = 1600, height = 900 } = {}) {
  const built = await esbuild.build({
    entryPoints: [path.join(here, "hero_scene.js")],
    bundle: true,
    format: "iife",
    globalName: "heroScene",
    write: false,
    logLevel: "warning",
  });
  await page.setContent("<!doctype html><body style='margin:0'></body>");
  await page.addScriptTag({ content: built.outputFiles[0].text });
  const url = await page.evaluate(([w, h]) => heroScene.renderHero(w, h), [width, height]);
  fs.writeFileSync(path.join(outDir, "hero.jpg"), dataBytes(url));
}
