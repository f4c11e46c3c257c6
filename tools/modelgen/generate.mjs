// Writes ui/models/<id>.txt for every character: base64 of a glTF binary.
// Deterministic: the same source always gives the same bytes.

import { writeFileSync, mkdirSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import path from "node:path";
import { characters, buildCharacter } from "./characters.mjs";
import { writeGlb } from "./glb.mjs";
import { idleClip } from "./idle.mjs";
import { writeArtVersion } from "./art_version.mjs";

export function characterGlb(id) {
  const fig = buildCharacter(id);
  return writeGlb({ name: id, mesh: fig.mesh, clips: [idleClip(id)] });
}

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = process.argv[2] ?? path.join(here, "../../ui/models");

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  mkdirSync(outDir, { recursive: true });
  const only = process.argv.slice(3);
  for (const id of Object.keys(characters)) {
    if (only.length && !only.includes(id)) continue;
    const glb = characterGlb(id);
    writeFileSync(path.join(outDir, `${id}.txt`), glb.toString("base64"));
    console.log(`${id}: ${glb.length} bytes`);
  }
  if (outDir === path.join(here, "../../ui/models")) writeArtVersion();
}
