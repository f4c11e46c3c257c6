#!/usr/bin/env node
// Regenerates the interface's pictures into ui/assets:
//   node tools/art/generate.mjs [icons] [hero]
// The outputs are committed; run this after changing a generator.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { openPage } from "./chromium.mjs";
import { packIco } from "./ico.mjs";
import { makeIcons } from "./icon.mjs";
import { makeHero } from "./hero.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, "..", "..", "ui", "assets");
const which = process.argv.slice(2);
const want = (name) => which.length === 0 || which.includes(name);

fs.mkdirSync(out, { recursive: true });
const { browser, page } = await openPage({ width: 1600, height: 900 });
try {
  if (want("icons")) await makeIcons(page, out, { packIco });
  if (want("hero")) await makeHero(page, out);
} finally {
  await browser.close();
}
