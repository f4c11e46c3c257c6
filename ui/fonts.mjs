// The faces the page uses, taken from the @fontsource packages so that the
// launcher serves them itself: the window works offline and tells no third
// party when it opens.
import fs from "node:fs";
import path from "node:path";

export const faces = [
  { pkg: "karantina", weights: [700] },
  { pkg: "rubik", weights: [400, 500, 700, 900] },
];
// Hebrew for the texts, Latin for names, digits and ids.
export const subsets = ["hebrew", "latin", "latin-ext"];

// Every @font-face rule of the chosen subsets, pointing at woff2 files beside
// the style sheet; the woff fallbacks are left out (every window engine reads woff2).
export function fontFaces(root) {
  const rules = [];
  const files = [];
  for (const { pkg, weights } of faces) {
    for (const w of weights) {
      const css = fs.readFileSync(path.join(root, pkg, `${w}.css`), "utf8");
      for (const block of css.split(/(?=\/\*)/)) {
        const m = /\/\* ([\w-]+)-(\d+)-normal \*\/\s*(@font-face\s*\{[^}]*\})/.exec(block);
        if (!m || !subsets.includes(m[1].slice(pkg.length + 1))) continue;
        const file = /url\(\.\/files\/([\w-]+\.woff2)\)/.exec(m[3]);
        if (!file) continue;
        const rule = m[3].replace(/src:[^;]*;/, `src: url(${file[1]}) format('woff2');`);
        if (!/font-display:\s*swap/.test(rule)) throw new Error(`${file[1]}: not font-display swap`);
        rules.push(rule);
        files.push({ name: file[1], from: path.join(root, pkg, "files", file[1]) });
      }
    }
  }
  return { css: rules.join("\n") + "\n", files };
}
