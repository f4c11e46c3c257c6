#!/usr/bin/env node
// Install benchmarks: the launcher against curl + openssl dgst -sha256 (+ sync),
// measured in the same run against the same devserver, printed as ratios.
//
//   node bench/install.mjs [--only delayed,small,journaled,single,big,memory,check,control,repair]
//                          [--launcher PATH] [--reps N] [--tmp DIR] [--sizes MiB,MiB,...]
//                          [--baseline PATH]
//
// Without --launcher it builds an optimised launcher in build/bench first. It
// serves the devserver's fixed port, so run it in a network namespace of its
// own (unshare -n). "journaled" needs root: it repeats "small" on a
// loop-mounted ext4 image in a private mount namespace.
// Every figure is the best of N interleaved repetitions, with the range.
// "control" (not in the default set) measures what a pause, a kill and a cut
// fetch again, the cost of the placement record (against the launcher named by
// --baseline, when given) and the accuracy of the speed limit. "repair" (not in
// the default set either) repairs 1 GiB in 5,000 files and one 4 GiB file; its
// cold figures drop the system's page cache, which needs root.
import { spawnSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevServer, DEV_URL } from '../tests/api/devserver.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const only = new Set(opt('--only', 'delayed,small,journaled,single,big,memory,check').split(','));
const REPS = Number(opt('--reps', '3'));
const TMP = opt('--tmp', os.tmpdir());
const LABEL = opt('--label', '');
const GiB = 1 << 30;
const MiB = 1 << 20;

function buildLauncher() {
  const dir = path.join(REPO, 'build', 'bench');
  const run = (cmd, a) => {
    const r = spawnSync(cmd, a, { cwd: REPO, stdio: 'inherit' });
    if (r.status !== 0) throw new Error(`${cmd} ${a.join(' ')} failed`);
  };
  run('cmake', ['-S', '.', '-B', dir, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DZAVU_SANITIZE=OFF',
    '-DZAVU_TESTS=OFF', '-DZAVU_NEXT_LAUNCHER=OFF', `-DZAVU_SERVER_URL=${DEV_URL}`]);
  run('cmake', ['--build', dir, '-j', '4', '--target', 'zavu-launcher']);
  return path.join(dir, 'zavu-launcher');
}

const tmp = (name) => fs.mkdtempSync(path.join(TMP, `zavu-bench-${name}-`));
const seconds = (t0) => Number(process.hrtime.bigint() - t0) / 1e9;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function writeRandomFile(file, size) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const fd = fs.openSync(file, 'w');
  const chunk = Buffer.alloc(Math.min(size, 8 * MiB));
  for (let left = size; left > 0; left -= chunk.length) {
    crypto.randomFillSync(chunk);
    fs.writeSync(fd, chunk, 0, Math.min(left, chunk.length));
  }
  fs.closeSync(fd);
}

async function startLauncher(binary, dataDir, { pin } = {}) {
  const child = spawn(pin ? 'taskset' : binary, pin ? ['-c', pin, binary] : [], { env: { ...process.env, KELD_NO_BROWSER: '1', KELD_DATA_DIR: dataDir }, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.setEncoding('utf8');
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /launcher on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.once('exit', (c) => reject(new Error(`launcher exited ${c}`)));
  });
  const call = async (p) => (await fetch(url + p.slice(1), { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })).json();
  return {
    child,
    installDir: path.join(dataDir, 'ZAVU', 'game'),
    call,
    url,
    peakKiB: () => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]),
    stop: () => new Promise((r) => { child.once('exit', r); child.kill('SIGKILL'); }),
  };
}

// Seconds from /api/update to "done".
async function launcherInstall(l) {
  const t0 = process.hrtime.bigint();
  await l.call('/api/update');
  for (;;) {
    const s = await l.call('/api/state');
    if (s.progress.state === 'done') return seconds(t0);
    if (s.progress.state !== 'downloading') throw new Error(JSON.stringify(s.progress));
    await sleep(20);
  }
}

// Asynchronous: the devserver answering the reference tools lives in this process.
function run(cmd, a, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, a, { stdio: ['ignore', 'ignore', 'inherit'], ...options });
    child.once('error', reject);
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${cmd} failed: ${code}`))));
  });
}

// curl fetching every blob (over one connection, or `parallel` at once),
// openssl hashing the files, and optionally sync.
async function referenceInstall(manifest, { sync, parallel = 0 }) {
  const dir = tmp('curl');
  const config = path.join(dir, 'curl.cfg');
  fs.writeFileSync(config, manifest.files.map((f, i) => `url = "${DEV_URL}/game/blob/${f.sha256}"\noutput = "${dir}/f${i}"\n`).join(''));
  const t0 = process.hrtime.bigint();
  await run('curl', ['-sf', '--no-progress-meter', ...(parallel ? ['--parallel', '--parallel-max', String(parallel)] : []), '-K', config]);
  const names = manifest.files.map((_, i) => `f${i}`);
  for (let i = 0; i < names.length; i += 1000) await run('openssl', ['dgst', '-sha256', ...names.slice(i, i + 1000)], { cwd: dir });
  if (sync) await run('sync', []);
  const t = seconds(t0);
  fs.rmSync(dir, { recursive: true, force: true });
  return t;
}

async function freshInstall(binary, server) {
  const dataDir = tmp('launcher');
  const l = await startLauncher(binary, dataDir);
  const t = await launcherInstall(l);
  const peak = l.peakKiB();
  await l.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
  return { t, peak };
}

const fmt = (xs, digits = 2) => `${Math.min(...xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)})`;

// Launcher and references measured in turn, REPS times; the best of each and the spread.
async function compareInstall(name, binary, server, source, { onDisk, sync, goal, references = [{ name: 'reference' }] }) {
  const { manifest } = await server.control('/__dev/release/folder', { dir: source, version: name, onDisk });
  const launcher = [];
  const reference = references.map(() => []);
  for (let rep = 0; rep < REPS; rep++) {
    for (const [i, r] of references.entries()) reference[i].push(await referenceInstall(manifest, { sync, ...r }));
    launcher.push((await freshInstall(binary, server)).t);
  }
  const l = Math.min(...launcher);
  console.log(`${LABEL}${name}: launcher ${fmt(launcher)} s; each: ${launcher.map((t) => t.toFixed(2)).join(' ')}`);
  for (const [i, r] of references.entries()) {
    const ratios = launcher.map((t, k) => t / reference[i][k]);
    const best = l / Math.min(...reference[i]);
    console.log(`  ${r.name} ${fmt(reference[i])} s, ratio ${best.toFixed(2)} (per repetition ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}; goal <= ${r.goal ?? goal})`);
  }
}

// "small" again on a journaled ext4 image, in a mount namespace of its own.
function benchJournaled(binary) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zavu-bench-ext4-'));
  const image = path.join(dir, 'ext4.img');
  const mnt = path.join(dir, 'mnt');
  fs.mkdirSync(mnt);
  try {
    const made = spawnSync('sh', ['-c', `truncate -s 6G ${image} && mkfs.ext4 -q -F ${image}`], { stdio: 'inherit' });
    if (made.status !== 0) return console.log('journaled: no ext4 image on this machine, skipped');
    const inner = [process.execPath, fileURLToPath(import.meta.url), '--launcher', binary, '--only', 'small',
      '--reps', String(REPS), '--tmp', mnt, '--label', 'journaled ext4, '].map((a) => `'${a}'`).join(' ');
    const r = spawnSync('unshare', ['-m', '--propagation', 'private', 'sh', '-c', `mount -o loop ${image} ${mnt} && ${inner}`],
      { stdio: 'inherit' });
    if (r.status !== 0) console.log('journaled: could not mount the image (needs root), skipped');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const binary = opt('--launcher', null) ?? buildLauncher();
  // Before the devserver starts here: the inner run serves its port itself.
  if (only.has('journaled')) benchJournaled(binary);
  const server = await startDevServer();
  try {
    if (only.has('delayed')) {
      const src = tmp('delayed');
      for (let i = 0; i < 1000; i++) writeRandomFile(path.join(src, `d${i % 10}/f${i}.bin`), 1024);
      // Every answer waits 25 ms, as over a real link.
      await server.fault({ prefix: '/game/blob/', delayMs: 25 });
      await compareInstall('1,000 files of 1 KiB, 25 ms per answer', binary, server, src, {
        onDisk: false, sync: false,
        references: [{ name: 'curl one at a time', goal: '-' }, { name: 'curl --parallel 8', parallel: 8, goal: '1.5' }],
      });
      await server.clearFaults();
      fs.rmSync(src, { recursive: true, force: true });
    }
    if (only.has('small')) {
      const src = tmp('small');
      const rand = (i) => 4096 + ((i * 2654435761) % (60 * 1024));
      for (let i = 0; i < 5000; i++) writeRandomFile(path.join(src, `d${i % 50}/f${i}.bin`), rand(i));
      await compareInstall('5,000 files of 4-64 KiB', binary, server, src, { onDisk: false, sync: true, goal: '1.0' });
      fs.rmSync(src, { recursive: true, force: true });
    }
    if (only.has('single')) {
      for (const size of opt('--sizes', '64,256,1024,2048,4096').split(',').map((m) => Number(m) * MiB)) {
        const src = tmp('single');
        writeRandomFile(path.join(src, 'data/one.pak'), size);
        await compareInstall(`one file of ${size / MiB} MiB`, binary, server, src, { onDisk: true, sync: true, goal: '0.9' });
        fs.rmSync(src, { recursive: true, force: true });
      }
    }
    if (only.has('big')) {
      const src = tmp('big');
      for (let i = 0; i < 16; i++) writeRandomFile(path.join(src, `data/pack${i}.pak`), GiB / 16);
      await compareInstall('1 GiB in 16 files', binary, server, src, { onDisk: true, sync: true, goal: '1.0' });
      fs.rmSync(src, { recursive: true, force: true });
    }
    if (only.has('memory')) {
      for (const size of [256 * MiB, 2 * GiB]) {
        const src = tmp('mem');
        writeRandomFile(path.join(src, 'huge.pak'), size);
        await server.control('/__dev/release/folder', { dir: src, version: 'mem', onDisk: true });
        const { peak } = await freshInstall(binary, server);
        console.log(`peak resident memory, one file of ${size / MiB} MiB: ${(peak / 1024).toFixed(1)} MiB (goal < 64 MiB, flat)`);
        fs.rmSync(src, { recursive: true, force: true });
      }
    }
    if (only.has('check')) await benchCheck(binary, server);
    if (only.has('control')) await benchControl(binary, server);
    if (only.has('repair')) await benchRepair(binary, server);
  } finally {
    await server.stop();
  }
}

// /api/check and /api/state over installed releases of 1,000 to 50,000 files,
// against a find walk of the same folder, with the launcher's peak memory.
async function benchCheck(binary, server) {
  for (const count of [1000, 20000, 50000]) await benchBigInstall(binary, server, count);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const ms = (x) => (x * 1000).toFixed(2);
const spread = (xs) => `${ms(Math.min(...xs))}-${ms(Math.max(...xs))}`;

async function benchBigInstall(binary, server, count) {
  const files = [];
  for (let i = 0; i < count; i++) files.push({ path: `d${i % 100}/s${i % 7}/file${i}.dat`, text: `content ${i}` });
  const { manifest } = await server.control('/__dev/release', { version: `many${count}`, files });
  const dataDir = tmp('check');
  const l = await startLauncher(binary, dataDir);
  for (const f of files) {
    fs.mkdirSync(path.dirname(path.join(l.installDir, f.path)), { recursive: true });
    fs.writeFileSync(path.join(l.installDir, f.path), f.text);
  }
  fs.writeFileSync(path.join(l.installDir, 'Game.exe'), 'MZ');
  const local = path.join(l.installDir, '.manifest.json');
  fs.writeFileSync(local, JSON.stringify(manifest));
  // As a manifest written by an earlier run: its times lie in the past. The
  // launcher reads a file changed within the last seconds anew on every call.
  const past = new Date(Date.now() - 60_000);
  fs.utimesSync(local, past, past);
  await sleep(3000);
  const launcher = [];
  const reference = [];
  const fetchOnly = [];
  for (let rep = 0; rep < 7; rep++) {
    let t0 = process.hrtime.bigint();
    await run('curl', ['-sf', '-o', '/dev/null', `${DEV_URL}/game/manifest.json`]);
    fetchOnly.push(seconds(t0));
    t0 = process.hrtime.bigint();
    const s = await l.call('/api/check');
    launcher.push(seconds(t0));
    if (s.progress.needFiles !== 0) throw new Error(`needFiles ${s.progress.needFiles}`);
    t0 = process.hrtime.bigint();
    await run('find', [l.installDir, '-printf', '%s\n']);
    reference.push(seconds(t0));
  }
  const state = [];
  for (let rep = 0; rep < 200; rep++) {
    const t0 = process.hrtime.bigint();
    const s = await (await fetch(`${l.url}api/state`)).json();
    state.push(seconds(t0));
    if (!s.installed) throw new Error('not installed');
  }
  const peak = l.peakKiB();
  // The same files under a new version: the check holds the release it had
  // recorded and the new one at once.
  await server.control('/__dev/release', { version: `many${count}-next`, files });
  const next = await l.call('/api/check');
  if (next.progress.needFiles !== 0) throw new Error(`needFiles ${next.progress.needFiles}`);
  const peakNext = l.peakKiB();
  await l.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
  const a = median(launcher);
  const b = median(reference);
  console.log(`${count.toLocaleString('en')} files: /api/check ${ms(a)} ms (${spread(launcher)}), find -printf ${ms(b)} ms (${spread(reference)}), ratio ${(a / b).toFixed(2)} (goal <= 1.5); the manifest alone by curl ${ms(median(fetchOnly))} ms`);
  console.log(`${count.toLocaleString('en')} files: /api/state median ${ms(median(state))} ms, 99th percentile ${ms(percentile(state, 0.99))} ms (goal <= 5 ms); peak resident ${(peak / 1024).toFixed(1)} MiB, ${(peakNext / 1024).toFixed(1)} MiB once a new release is checked (goal < 32 MiB)`);
}


// What a pause, a kill and a cut fetch again; the placement record's cost; the limit.
async function benchControl(binary, server) {
  await benchFetchedAgain(binary, server);
  await benchRecordCost(binary, server);
  await benchLimit(binary, server);
}

// Body bytes the devserver sent for blobs since log entry `from`.
const blobBytes = (server, from) =>
  server.dev.log.slice(from).filter((e) => e.path.startsWith('/game/blob/')).reduce((n, e) => n + (e.bytes ?? 0), 0);

async function untilState(l, ok) {
  for (;;) {
    const s = await l.call('/api/state');
    if (ok(s)) return s;
    await sleep(20);
  }
}

async function benchFetchedAgain(binary, server) {
  const src = tmp('again');
  for (let i = 0; i < 2000; i++) writeRandomFile(path.join(src, `d${i % 20}/f${i}.bin`), 64 * 1024);
  const { manifest } = await server.control('/__dev/release/folder', { dir: src, version: 'again', onDisk: false });
  // The files in flight at once: 16 read ahead and 6 connections; a kill also
  // loses the verified files of the two placement batches not yet recorded.
  const inFlight = { pause: 22 * 64 * 1024, kill: (22 + 128) * 64 * 1024 };
  for (const how of ['pause', 'kill']) {
    const dataDir = tmp('again-run');
    let l = await startLauncher(binary, dataDir);
    await server.fault({ prefix: '/game/blob/', delayMs: 2 });
    const from = server.dev.log.length;
    await l.call('/api/update');
    await untilState(l, (s) => s.progress.filesDone >= 1000);
    if (how === 'pause') {
      await l.call('/api/pause');
      await untilState(l, (s) => s.progress.state !== 'downloading');
    } else {
      await l.stop();
      l = await startLauncher(binary, dataDir);
    }
    await server.clearFaults();
    await launcherInstall(l);
    await l.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
    const again = blobBytes(server, from) - manifest.total;
    console.log(`${LABEL}after a ${how} of 2,000 files of 64 KiB: ${(again / MiB).toFixed(2)} MiB fetched again (goal <= the files in flight, ${(inFlight[how] / MiB).toFixed(2)} MiB)`);
  }
  fs.rmSync(src, { recursive: true, force: true });

  const big = tmp('again-big');
  writeRandomFile(path.join(big, 'one.pak'), GiB);
  const release = await server.control('/__dev/release/folder', { dir: big, version: 'cut', onDisk: true });
  const hash = release.manifest.files[0].sha256;
  await server.fault({ path: `/game/blob/${hash}`, cut: Math.floor(0.9 * GiB), times: 1 });
  const dataDir = tmp('again-cut');
  const l = await startLauncher(binary, dataDir);
  const from = server.dev.log.length;
  await launcherInstall(l);
  await l.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
  fs.rmSync(big, { recursive: true, force: true });
  const again = blobBytes(server, from) - GiB;
  console.log(`${LABEL}after a cut at 90 % of a 1 GiB file: ${(again / MiB).toFixed(2)} MiB fetched again, ${((100 * again) / GiB).toFixed(2)} % of the file (goal <= 1 %)`);
}

// A fresh install of many files: the launcher against --baseline, and its record at 50,000 files.
async function benchRecordCost(binary, server) {
  const baseline = opt('--baseline', null);
  for (const count of [5000, 50000]) {
    const src = tmp('record');
    const rand = (i) => 4096 + ((i * 2654435761) % (60 * 1024));
    for (let i = 0; i < count; i++) writeRandomFile(path.join(src, `d${i % 50}/f${i}.bin`), count > 5000 ? 4096 : rand(i));
    await server.control('/__dev/release/folder', { dir: src, version: `record${count}`, onDisk: false });
    const ours = [];
    const theirs = [];
    for (let rep = 0; rep < REPS; rep++) {
      if (baseline) theirs.push((await freshInstall(baseline, server)).t);
      ours.push((await freshInstall(binary, server)).t);
    }
    const line = `${LABEL}fresh install of ${count.toLocaleString('en')} files, placement record written per batch: ${fmt(ours)} s`;
    if (!baseline) console.log(`${line} (give --baseline PATH for the ratio)`);
    else console.log(`${line}; without the record (baseline) ${fmt(theirs)} s, ratio ${(Math.min(...ours) / Math.min(...theirs)).toFixed(3)} (goal <= 1.05)`);
    fs.rmSync(src, { recursive: true, force: true });
  }
}

async function benchLimit(binary, server) {
  const src = tmp('limit');
  writeRandomFile(path.join(src, 'big.pak'), 512 * MiB);
  await server.control('/__dev/release/folder', { dir: src, version: 'limit', onDisk: true });
  for (const rate of [1e6, 5e6, 20e6]) {
    const dataDir = tmp('limit-run');
    const l = await startLauncher(binary, dataDir);
    await fetch(`${l.url}api/limit`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ bytesPerSecond: rate }) });
    await l.call('/api/update');
    const a = await untilState(l, (s) => s.progress.done > 0);
    const t0 = process.hrtime.bigint();
    await sleep(10_000);
    const b = await l.call('/api/state');
    const measured = (b.progress.done - a.progress.done) / seconds(t0);
    await l.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
    console.log(`${LABEL}limit ${rate / 1e6} MB/s: ${(measured / 1e6).toFixed(3)} MB/s over 10 s, ratio ${(measured / rate).toFixed(3)} (goal 0.9-1.1)`);
  }
  fs.rmSync(src, { recursive: true, force: true });
}

const kDropBehindMiB = 64;

// Repair: every byte of an installed release read and hashed, against
// sha256sum over the same files (page cache warm, and pinned to two cores)
// and, with the cache dropped, against cat reading them.
async function benchRepair(binary, server) {
  const sets = [
    { name: '1 GiB in 5,000 files', sizes: spreadSizes(5000, GiB) },
    { name: 'one file of 4 GiB', sizes: [4 * GiB] },
  ];
  const cold = canDropCaches();
  if (!cold) console.log('repair: the page cache cannot be dropped here (needs root); cold figures skipped');
  for (const set of sets) await benchRepairSet(binary, server, set, cold);
}

// `count` sizes from a fifth to nine fifths of the mean, adding up to `total`.
function spreadSizes(count, total) {
  const mean = total / count;
  const sizes = Array.from({ length: count }, (_, i) => Math.floor(mean * (0.2 + 1.6 * ((i * 7919) % count) / count)));
  sizes[0] += total - sizes.reduce((a, b) => a + b, 0);
  return sizes;
}

function canDropCaches() {
  try {
    fs.writeFileSync('/proc/sys/vm/drop_caches', '3');
    return true;
  } catch {
    return false;
  }
}

function dropCaches() {
  spawnSync('sync', []);
  fs.writeFileSync('/proc/sys/vm/drop_caches', '3');
}

// Random files written into `dir`, hashed as they are made; the manifest.
function writeRelease(dir, name, sizes) {
  const files = sizes.map((size, i) => {
    const rel = sizes.length > 1 ? `d${i % 50}/f${i}.pak` : 'data/one.pak';
    const file = path.join(dir, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const hash = crypto.createHash('sha256');
    const fd = fs.openSync(file, 'w');
    const chunk = Buffer.alloc(Math.min(size, 8 * MiB));
    for (let left = size; left > 0; left -= chunk.length) {
      crypto.randomFillSync(chunk);
      const piece = chunk.subarray(0, Math.min(left, chunk.length));
      fs.writeSync(fd, piece);
      hash.update(piece);
    }
    fs.closeSync(fd);
    return { path: rel, size, sha256: hash.digest('hex') };
  });
  return { version: name, files, total: sizes.reduce((a, b) => a + b, 0) };
}

// Seconds from /api/repair to "done", and how long each state report took meanwhile.
async function launcherRepair(l) {
  const reports = [];
  const t0 = process.hrtime.bigint();
  const first = await l.call('/api/repair');
  if (first.progress.state !== 'repairing') throw new Error(JSON.stringify(first.progress));
  for (;;) {
    const r0 = process.hrtime.bigint();
    const s = await (await fetch(`${l.url}api/state`)).json();
    reports.push(seconds(r0));
    if (s.progress.state === 'done') {
      if (s.progress.note !== 'כל הקבצים תקינים') throw new Error(`note ${s.progress.note}`);
      return { t: seconds(t0), reports };
    }
    if (s.progress.state !== 'repairing') throw new Error(JSON.stringify(s.progress));
    await sleep(10);
  }
}

// The reference: one program run over every file (a thousand names at a time).
async function timed(cmd, names, { cwd, pin } = {}) {
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < names.length; i += 1000) {
    const a = names.slice(i, i + 1000);
    if (pin) await run('taskset', ['-c', pin, cmd, ...a], { cwd, stdio: 'ignore' });
    else await run(cmd, a, { cwd, stdio: 'ignore' });
  }
  return seconds(t0);
}

// The state report's answer times with nothing running, for the machine's own spread.
async function idleReports(binary, dataDir, name) {
  const l = await startLauncher(binary, dataDir);
  const reports = [];
  for (let i = 0; i < 200; i++) {
    const t0 = process.hrtime.bigint();
    await (await fetch(`${l.url}api/state`)).json();
    reports.push(seconds(t0));
    await sleep(10);
  }
  await l.stop();
  console.log(`repair, ${name}: /api/state with nothing running: median ${ms(median(reports))} ms, 99th percentile ${ms(percentile(reports, 0.99))} ms, most ${ms(Math.max(...reports))} ms`);
}

// Bytes of the files held in the page cache (fincore), or null without fincore.
function residentBytes(names, cwd) {
  let total = 0;
  for (let i = 0; i < names.length; i += 1000) {
    const r = spawnSync('fincore', ['-b', '-n', '-r', '-o', 'RES', ...names.slice(i, i + 1000)], { cwd, encoding: 'utf8' });
    if (r.status !== 0) return null;
    total += r.stdout.split('\n').filter(Boolean).reduce((a, line) => a + Number(line), 0);
  }
  return total;
}

async function benchRepairSet(binary, server, set, cold) {
  const dataDir = tmp('repair');
  const installDir = path.join(dataDir, 'ZAVU', 'game');
  const manifest = writeRelease(installDir, set.name, set.sizes);
  // The writes held this process: a kept-alive connection the devserver closed meanwhile must go first.
  await sleep(500);
  await server.control('/__dev/release/manifest', { manifest });
  await idleReports(binary, dataDir, set.name);
  const names = manifest.files.map((f) => f.path);
  const warm = () => timed('cat', names, { cwd: installDir });
  const modes = [
    { name: 'warm', prepare: warm, reference: () => timed('sha256sum', names, { cwd: installDir }), refName: 'sha256sum', goal: '0.35' },
    { name: 'warm, taskset -c 0,1', pin: '0,1', prepare: warm, reference: () => timed('sha256sum', names, { cwd: installDir, pin: '0,1' }), refName: 'sha256sum', goal: '1.0' },
  ];
  if (cold) modes.push({ name: 'cold', prepare: dropCaches, reference: () => timed('cat', names, { cwd: installDir }), refName: 'cat > /dev/null', goal: '1.1' });
  for (const mode of modes) {
    const launcher = [];
    const reference = [];
    const reports = [];
    let peak = 0;
    let cached = null;
    for (let rep = 0; rep < REPS; rep++) {
      await mode.prepare();
      reference.push(await mode.reference());
      const l = await startLauncher(binary, dataDir, { pin: mode.pin });
      await mode.prepare();
      const r = await launcherRepair(l);
      launcher.push(r.t);
      reports.push(...r.reports);
      if (mode.name === 'cold') cached = residentBytes(names, installDir);
      peak = Math.max(peak, l.peakKiB());
      await l.stop();
    }
    const ratios = launcher.map((t, k) => t / reference[k]);
    console.log(`repair, ${set.name}, ${mode.name}: launcher ${fmt(launcher)} s, ${mode.refName} ${fmt(reference)} s, ratio ${(Math.min(...launcher) / Math.min(...reference)).toFixed(2)} (per repetition ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}; goal <= ${mode.goal})`);
    if (cached !== null) console.log(`  page cache after a cold repair: ${(cached / MiB).toFixed(1)} MiB of the ${(manifest.total / MiB).toFixed(0)} MiB read (files over ${kDropBehindMiB} MiB leave it behind the read)`);
    console.log(`  /api/state during the repair: median ${ms(median(reports))} ms, 99th percentile ${ms(percentile(reports, 0.99))} ms, most ${ms(Math.max(...reports))} ms over ${reports.length} reports (goal <= 10 ms); peak resident ${(peak / 1024).toFixed(1)} MiB`);
  }
  fs.rmSync(dataDir, { recursive: true, force: true });
}

await main();
