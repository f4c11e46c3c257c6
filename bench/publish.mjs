#!/usr/bin/env node
// Publish of a 1 GiB release (16 files of 64 MiB) to a devserver that already
// holds every blob, so the launcher only hashes and asks. Reference: openssl
// dgst -sha256 over the same files in the same run. Goal: at most 1.1 x its
// wall time, and a launcher peak resident set under 64 MiB.
//
//   ZAVU_LAUNCHER=build/bench/zavu-launcher node bench/publish.mjs [--runs 3] [--keep DIR]
//
// Use an optimised build without sanitizers configured for the devserver:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVU_SANITIZE=OFF \
//         -DZAVU_TESTS=OFF -DZAVU_SERVER_URL=http://127.0.0.1:47300
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, getState, makeTempDir, sleep, WINE } from '../tests/api/launcher.mjs';
import { startDevServer } from '../tests/api/devserver.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const RUNS = Number(opt('--runs', 3));
const FILE_SIZE = 64 << 20;
const NAMES = ['Game.exe', 'web/index.html', ...Array.from({ length: 14 }, (_, i) => `data/pak${String(i).padStart(2, '0')}.bin`)];

if (WINE) throw new Error('the benchmark measures the native build');

function makeRelease(root) {
  const chunk = 8 << 20;
  for (const name of NAMES) {
    const file = path.join(root, name);
    if (fs.existsSync(file) && fs.statSync(file).size === FILE_SIZE) continue;
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const fd = fs.openSync(file, 'w');
    for (let off = 0; off < FILE_SIZE; off += chunk) fs.writeSync(fd, crypto.randomBytes(chunk));
    fs.closeSync(fd);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const seconds = (t0) => Number(process.hrtime.bigint() - t0) / 1e9;

function opensslOnce(root) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync('openssl', ['dgst', '-sha256', ...NAMES.map((n) => path.join(root, n))], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (r.status !== 0) throw new Error('openssl failed');
  return seconds(t0);
}

async function publishOnce(l, root) {
  const t0 = process.hrtime.bigint();
  const res = await post(l, '/api/publish', JSON.stringify({ dir: root, token: 'dev-admin-token' }));
  if (res.status !== 200) throw new Error(res.text);
  for (;;) {
    const { progress } = (await getState(l)).state;
    if (progress.state !== 'publishing') {
      if (progress.state !== 'done') throw new Error('publish failed: ' + progress.error);
      return seconds(t0);
    }
    await sleep(5);
  }
}

// Peak resident set of the process so far, in MiB.
function peakMiB(pid) {
  const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) / 1024;
}

const keep = opt('--keep', null);
const root = keep ?? makeTempDir('zavu-bench-publish-');
console.log(`release folder ${root}: ${NAMES.length} files of ${FILE_SIZE >> 20} MiB`);
makeRelease(root);
const dev = await startDevServer();
const l = await startLauncher();
try {
  // Blobs served from the files themselves: the devserver holds every one.
  await dev.control('/__dev/release/folder', { dir: root, version: 'seed', onDisk: true });
  opensslOnce(root); // warms the page cache for both
  const ref = [];
  const ours = [];
  for (let i = 0; i < RUNS; i++) {
    ref.push(opensslOnce(root));
    ours.push(await publishOnce(l, root));
  }
  const puts = (await dev.log()).filter((r) => r.method === 'PUT').length;
  const peak = peakMiB(l.proc.pid);
  const ratio = median(ours) / median(ref);
  console.log(`openssl dgst -sha256: median ${median(ref).toFixed(3)} s  (${ref.map((t) => t.toFixed(3)).join(', ')})`);
  console.log(`launcher publish:     median ${median(ours).toFixed(3)} s  (${ours.map((t) => t.toFixed(3)).join(', ')})`);
  console.log(`ratio ${ratio.toFixed(3)} (goal <= 1.1)   uploads ${puts} (expected 0)`);
  console.log(`launcher peak resident set ${peak.toFixed(1)} MiB (goal < 64)`);
} finally {
  await l.stop();
  await dev.stop();
  if (!keep) fs.rmSync(root, { recursive: true, force: true });
}
