#!/usr/bin/env node
// Gzips the embedded tree for the launcher to serve as it is stored:
//   node cmake/compress_tree.mjs --in DIR --out GZDIR
// GZDIR is emptied and gets "<name>.gz" for each file of DIR that gzip makes
// at least a tenth smaller; images and fonts, compressed already, stay out.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const args = process.argv.slice(2);
const opt = (name) => {
  const i = args.indexOf(name);
  if (i < 0) throw new Error(`missing ${name}`);
  return path.resolve(args[i + 1]);
};
const from = opt("--in");
const to = opt("--out");

fs.rmSync(to, { recursive: true, force: true });
for (const name of fs.readdirSync(from, { recursive: true })) {
  const source = path.join(from, name);
  if (!fs.statSync(source).isFile()) continue;
  const plain = fs.readFileSync(source);
  // node writes no name and a zero time into the gzip header: the same tree gives the same bytes
  const packed = zlib.gzipSync(plain, { level: 9, memLevel: 9 });
  if (packed.length > plain.length * 0.9) continue;
  const target = path.join(to, name + ".gz");
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, packed);
}
