#!/usr/bin/env node
// Builds the tree the launcher embeds:
//   node ui/build.mjs --out DIR [--sourcemap] [--stamp FILE] [--depfile FILE --target NAME]
// DIR is emptied and refilled with index.html, app.js (the bundle of src/ that
// starts the page), picture_worker.js (the worker that draws item pictures),
// chunks/*.js (the code those two share or that app.js imports later: three.js
// is there, so that start-up does not parse it), the fonts, the images, the
// web-app manifest and models/*.txt. The depfile names every input, node_modules included, so
// that the build system re-runs this script when any of them changes.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { fontFaces } from "./fonts.mjs";

const ui = path.dirname(fileURLToPath(import.meta.url));
const repo = path.dirname(ui);

const args = process.argv.slice(2);
const opt = (name) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : null;
};
const out = path.resolve(opt("--out") ?? path.join(repo, "build", "ui-dist"));
const inputs = new Set();

// The page's bundle and the picture worker's in one build, so that the code they
// share (three.js among it) is one chunk.
async function bundle() {
  const result = await esbuild.build({
    entryPoints: {
      app: path.join(ui, "src", "main.js"),
      picture_worker: path.join(ui, "src", "cosmetics", "picture_worker.js"),
    },
    outdir: out,
    // the hash in a chunk's name keeps a page of an older launcher from mixing in newer code
    chunkNames: "chunks/[name]-[hash]",
    bundle: true,
    splitting: true,
    format: "esm",
    target: "chrome109",
    minify: true,
    legalComments: "none",
    sourcemap: args.includes("--sourcemap") ? "linked" : false,
    metafile: true,
    logLevel: "warning",
  });
  for (const f of Object.keys(result.metafile.inputs)) inputs.add(path.resolve(repo, f));
}

function copy(from, to) {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(from, to);
  inputs.add(from);
}

function copyFonts() {
  const { css, files } = fontFaces(path.join(repo, "node_modules", "@fontsource"));
  for (const f of files) copy(f.from, path.join(out, "fonts", f.name));
  fs.writeFileSync(path.join(out, "fonts", "fonts.css"), css);
}

function copyStatic() {
  copy(path.join(ui, "index.html"), path.join(out, "index.html"));
  const assets = path.join(ui, "assets");
  for (const name of fs.readdirSync(assets)) copy(path.join(assets, name), path.join(out, name));
  const models = path.join(ui, "models");
  if (fs.existsSync(models)) {
    for (const name of fs.readdirSync(models).filter((n) => n.endsWith(".txt")).sort()) {
      copy(path.join(models, name), path.join(out, "models", name));
    }
  }
}

function writeDepfile(file, target) {
  const esc = (p) => p.replaceAll("\\", "/").replaceAll(" ", "\\ ");
  const list = [...inputs, fileURLToPath(import.meta.url), path.join(ui, "fonts.mjs")].sort();
  fs.writeFileSync(file, `${esc(target)}: \\\n  ${list.map(esc).join(" \\\n  ")}\n`);
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
await bundle();
copyFonts();
copyStatic();
if (opt("--depfile")) writeDepfile(path.resolve(opt("--depfile")), path.resolve(opt("--target") ?? out));
if (opt("--stamp")) fs.writeFileSync(path.resolve(opt("--stamp")), `${Date.now()}\n`);
