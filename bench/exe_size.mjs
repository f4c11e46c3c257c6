// Size of the launcher executable against its goal, with what the built-in
// interface tree takes as files and as embedded (gzipped where that pays).
//   node bench/exe_size.mjs [--exe build/windows-release/ZAVU.exe]
// Build it first:
//   cmake --preset windows-release -DZAVU_SERVER_URL=https://play.example
//   cmake --build --preset windows-release --target zavu-launcher
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const exe = path.resolve(opt('--exe', 'build/windows-release/ZAVU.exe'));
const build = path.dirname(exe);
const GOAL = 15e6;

function treeBytes(dir, suffix = '') {
  if (!fs.existsSync(dir)) return null;
  let bytes = 0;
  let files = 0;
  for (const name of fs.readdirSync(dir, { recursive: true })) {
    const p = path.join(dir, name);
    if (fs.statSync(p).isFile() && p.endsWith(suffix)) {
      bytes += fs.statSync(p).size;
      files += 1;
    }
  }
  return { bytes, files };
}

const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const size = fs.statSync(exe).size;
console.log(`${path.relative(process.cwd(), exe)}: ${mb(size)}, ${(size / GOAL).toFixed(2)}x the ${mb(GOAL)} goal`);

const plain = treeBytes(path.join(build, 'ui-dist'));
const packed = treeBytes(path.join(build, 'ui-dist-gz'), '.gz');
if (plain && packed) {
  // a file with a .gz is embedded as that, every other as it is
  let embedded = plain.bytes;
  for (const name of fs.readdirSync(path.join(build, 'ui-dist-gz'), { recursive: true })) {
    const gz = path.join(build, 'ui-dist-gz', name);
    if (!gz.endsWith('.gz') || !fs.statSync(gz).isFile()) continue;
    embedded += fs.statSync(gz).size - fs.statSync(path.join(build, 'ui-dist', name.slice(0, -3))).size;
  }
  console.log(`interface tree: ${plain.files} files, ${mb(plain.bytes)} as files, ${mb(embedded)} embedded ` +
    `(${packed.files} gzipped, ${(embedded / plain.bytes).toFixed(2)}x); the rest of the executable ${mb(size - embedded)}`);
}
