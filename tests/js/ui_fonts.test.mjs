import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { fontFaces } from "../../ui/fonts.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../node_modules/@fontsource");

test("the served faces are Karantina 700 and Rubik 400/500/700/900, each with swap and local woff2 files", () => {
  const { css, files } = fontFaces(root);
  const faces = [...css.matchAll(/font-family: '(\w+)';[^}]*font-weight: (\d+);/g)].map((m) => `${m[1]} ${m[2]}`);
  assert.deepEqual([...new Set(faces)], ["Karantina 700", "Rubik 400", "Rubik 500", "Rubik 700", "Rubik 900"]);
  const rules = css.split("@font-face").slice(1);
  assert.equal(rules.length, files.length);
  for (const r of rules) {
    assert.match(r, /font-display: swap/);
    assert.match(r, /src: url\([\w-]+\.woff2\) format\('woff2'\);/);
    assert.match(r, /unicode-range:/);
    assert.doesNotMatch(r, /https?:|\.woff\)/);
  }
  assert.ok(files.some((f) => f.name === "rubik-hebrew-400-normal.woff2"));
  assert.ok(files.some((f) => f.name === "karantina-hebrew-700-normal.woff2"));
  for (const f of files) assert.ok(fs.statSync(f.from).size > 1000, f.from);
});
