// The art's version: a digest of the model files and of the code that builds,
// colours, frames and draws items. Stored item pictures carry it, so a change
// to any of these redraws them on the next launch.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ui = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../ui");
const cosmetics = path.join(ui, "src/cosmetics");
export const versionFile = path.join(cosmetics, "art_version.js");
const notArt = new Set(["art_version.js", "picture_store.js"]);

export function artDigest() {
  const hash = createHash("sha256");
  const files = [
    ...readdirSync(path.join(ui, "models")).filter((f) => f.endsWith(".txt")).sort().map((f) => path.join(ui, "models", f)),
    ...readdirSync(cosmetics).filter((f) => f.endsWith(".js") && !notArt.has(f)).sort().map((f) => path.join(cosmetics, f)),
  ];
  for (const f of files) hash.update(path.basename(f)).update("\0").update(readFileSync(f)).update("\0");
  return hash.digest("hex").slice(0, 16);
}

export const versionSource = (digest) =>
  `// Written by tools/modelgen/generate.mjs: a digest of the models and of the
// code that builds and draws items, so stored pictures of older art are redrawn.
export const artVersion = "${digest}";
`;

export function writeArtVersion() {
  writeFileSync(versionFile, versionSource(artDigest()));
}
