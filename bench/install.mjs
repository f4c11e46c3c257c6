#!/usr/bin/env node
// Install benchmarks: the launcher against references doing the same work
// (curl fetching every blob, one at a time and --parallel 8, openssl dgst
// -sha256 over what it fetched, then sync), against the same devserver.
//
//   node bench/install.mjs [--only SECTION,...] [--launcher PATH] [--reps N]
//                          [--tmp DIR] [--sizes MiB,MiB,...] [--baseline PATH]
//
// Sections: delayed, delayed-large, small, tiny, journaled, single, big, memory,
// check (all by default). Without --launcher it builds an optimised launcher in
// build/bench first; a path ending in ".exe" runs under Wine (WINEPREFIX). It
// serves the devserver's fixed port, so run it in a network namespace of its
// own (unshare -n). "journaled" needs root: it repeats "small" on a
// loop-mounted ext4 image in a private mount namespace. "control" (not in the
// default set) measures what a pause, a kill and a cut fetch again, the cost of
// the placement record (against the launcher named by --baseline, when given)
// and the accuracy of the speed limit. "repair" (not in
// the default set either) repairs 1 GiB in 5,000 files and one 4 GiB file; its
// cold figures drop the system's page cache, which needs root.
//
// Every figure is the median of N repetitions with their range. The launcher
// and its references run back to back within a repetition, in a rotating
// order, and each ratio is taken within one repetition. The load average is
// printed with each figure: other work on the machine shows there.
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
const SECTIONS = 'delayed,delayed-large,small,tiny,journaled,single,big,memory,check';
const only = new Set(opt('--only', SECTIONS).split(','));
const REPS = Math.max(1, Number(opt('--reps', '3')));
const TMP = opt('--tmp', os.tmpdir());
const LABEL = opt('--label', '');
const GiB = 1 << 30;
const MiB = 1 << 20;

// Reporting shared by every section.
const sortedCopy = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => {
  const s = sortedCopy(xs);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => sortedCopy(xs)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
// "median (min-max)" of a list of figures
const spread = (xs, digits = 2) =>
  `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)})`;
const perRep = (a, b) => a.map((x, i) => x / b[i]);
const loadAverage = () => os.loadavg()[0].toFixed(1);
const printFigure = (title, lines, loadBefore) => {
  console.log(`${LABEL}${title} [load ${loadBefore}-${loadAverage()}, ${REPS} repetitions]`);
  for (const line of lines) console.log(`  ${line}`);
};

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

function writeRandomFiles(dir, count, sizeOf, folders) {
  for (let i = 0; i < count; i++) writeRandomFile(path.join(dir, `d${i % folders}/f${i}.bin`), sizeOf(i));
}

const isWine = (binary) => binary.toLowerCase().endsWith('.exe');

function launcherCommand(binary, dataDir) {
  const env = { ...process.env, KELD_NO_BROWSER: '1', KELD_DATA_DIR: dataDir };
  if (!isWine(binary)) return { cmd: binary, argv: [], env };
  // Wine maps Z: to "/"; its own output is kept quiet
  env.KELD_DATA_DIR = 'Z:' + dataDir.replaceAll('/', '\\');
  Object.assign(env, { WINEDEBUG: process.env.WINEDEBUG || '-all', WINEDLLOVERRIDES: 'mscoree=;mshtml=' });
  return { cmd: 'wine', argv: [binary], env };
}

function memoryKiB(pid, field) {
  const m = new RegExp(`${field}:\\s+(\\d+)`).exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]);
}

async function startLauncher(binary, dataDir, { pin } = {}) {
  const launch = launcherCommand(binary, dataDir);
  // pin: the cores the launcher may use, as taskset names them
  const { cmd, argv, env } = pin ? { ...launch, cmd: 'taskset', argv: ['-c', pin, launch.cmd, ...launch.argv] } : launch;
  // own process group, so that stop() also ends whatever Wine starts
  const child = spawn(cmd, argv, { env, detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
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
    // Under Wine the process is Wine's, so its memory says little: none is reported there.
    memory: isWine(binary) ? null : {
      peakKiB: () => memoryKiB(child.pid, 'VmHWM'),
      residentKiB: () => memoryKiB(child.pid, 'VmRSS'),
    },
    stop: () => new Promise((r) => {
      child.once('exit', r);
      try { process.kill(-child.pid, 'SIGKILL'); } catch { child.kill('SIGKILL'); }
    }),
  };
}

// One GET /api/state and how long it took.
async function timedState(l) {
  const t0 = process.hrtime.bigint();
  const s = await (await fetch(`${l.url}api/state`)).json();
  return { s, t: seconds(t0) };
}

// Seconds from /api/update to "done"; polls /api/state every pollMs as the page
// does, and the time each poll took goes into stateTimes.
async function launcherInstall(l, { pollMs = 20, stateTimes = [] } = {}) {
  const t0 = process.hrtime.bigint();
  await l.call('/api/update');
  for (;;) {
    const { s, t } = await timedState(l);
    stateTimes.push(t);
    if (s.progress.state === 'done') return seconds(t0);
    if (s.progress.state !== 'downloading') throw new Error(JSON.stringify(s.progress));
    await sleep(pollMs);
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

// What an install does, by standard tools: curl fetching every blob (one at a
// time, or `parallel` at once), openssl hashing every file, sync.
async function referenceInstall(manifest, { parallel = 0 }) {
  const dir = tmp('curl');
  const config = path.join(dir, 'curl.cfg');
  fs.writeFileSync(config, manifest.files.map((f, i) => `url = "${DEV_URL}/game/blob/${f.sha256}"\noutput = "${dir}/f${i}"\n`).join(''));
  const t0 = process.hrtime.bigint();
  await run('curl', ['-sf', '--no-progress-meter', ...(parallel ? ['--parallel', '--parallel-max', String(parallel)] : []), '-K', config]);
  const names = manifest.files.map((_, i) => `f${i}`);
  for (let i = 0; i < names.length; i += 1000) await run('openssl', ['dgst', '-sha256', ...names.slice(i, i + 1000)], { cwd: dir });
  await run('sync', []);
  const t = seconds(t0);
  fs.rmSync(dir, { recursive: true, force: true });
  return t;
}

async function freshInstall(binary) {
  const dataDir = tmp('launcher');
  const l = await startLauncher(binary, dataDir);
  try {
    const t = await launcherInstall(l);
    return { t, peak: l.memory?.peakKiB() };
  } finally {
    await l.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

const ONE_AT_A_TIME = { name: 'curl one at a time' };
const PARALLEL_8 = { name: 'curl --parallel 8', parallel: 8 };

// The launcher and each reference once per repetition, in a rotating order.
async function measureInstalls(binary, manifest, references) {
  const runs = [() => freshInstall(binary).then((r) => r.t), ...references.map((r) => () => referenceInstall(manifest, r))];
  const times = runs.map(() => []);
  for (let rep = 0; rep < REPS; rep++) {
    for (let k = 0; k < runs.length; k++) {
      const i = (k + rep) % runs.length;
      times[i].push(await runs[i]());
    }
  }
  return { launcher: times[0], references: times.slice(1) };
}

// references: [{ name, parallel?, goal? }]; bytes: what the release holds, for a rate.
async function compareInstall(name, binary, server, source, { onDisk, references, bytes = 0, extra = () => [] }) {
  const { manifest } = await server.control('/__dev/release/folder', { dir: source, version: name, onDisk });
  const loadBefore = loadAverage();
  const { launcher, references: times } = await measureInstalls(binary, manifest, references);
  const lines = [`launcher ${spread(launcher)} s${bytes ? `, ${spread(launcher.map((t) => bytes / MiB / t), 0)} MiB/s` : ''}`];
  for (const [i, r] of references.entries()) {
    lines.push(`${r.name} + openssl + sync ${spread(times[i])} s; ratio ${spread(perRep(launcher, times[i]))}` +
      (r.goal ? ` (goal <= ${r.goal})` : ''));
  }
  printFigure(name, [...lines, ...extra(launcher)], loadBefore);
}

async function withFiles(name, write, body) {
  const src = tmp(name);
  try {
    write(src);
    await body(src);
  } finally {
    fs.rmSync(src, { recursive: true, force: true });
  }
}

// Small files over a slow link: every answer waits delayMs.
async function benchDelayed(binary, server, { count, size, delayMs, references }) {
  await withFiles('delayed', (src) => writeRandomFiles(src, count, () => size, 10), async (src) => {
    await server.fault({ prefix: '/game/blob/', delayMs });
    try {
      const title = `${count.toLocaleString('en')} files of ${size / 1024} KiB, ${delayMs} ms per answer`;
      await compareInstall(title, binary, server, src, { onDisk: false, references });
    } finally {
      await server.clearFaults();
    }
  });
}

// The rate one core hashes at, bytes per second.
function sha256Rate() {
  const r = spawnSync('openssl', ['speed', '-evp', 'sha256', '-bytes', String(MiB), '-seconds', '3'], { encoding: 'utf8' });
  const m = /^sha256\s+([\d.]+)k\s*$/im.exec(r.stdout ?? '');
  if (!m) throw new Error(`openssl speed: ${r.stderr}`);
  return Number(m[1]) * 1000;
}

async function benchSingle(binary, server) {
  const rate = sha256Rate();
  console.log(`${LABEL}one core's SHA-256 (openssl speed -evp sha256, 1 MiB blocks): ${(rate / MiB).toFixed(0)} MiB/s`);
  for (const size of opt('--sizes', '64,256,1024,4096').split(',').map((m) => Number(m) * MiB)) {
    await withFiles('single', (src) => writeRandomFile(path.join(src, 'data/one.pak'), size), (src) =>
      compareInstall(`one file of ${size / MiB} MiB`, binary, server, src, {
        onDisk: true, bytes: size, references: [{ name: 'curl', goal: size >= 4 * GiB ? '0.4' : '0.9' }],
        extra: (launcher) => [`of the SHA-256 rate: ${spread(launcher.map((t) => size / t / rate))}` +
          (size >= 4 * GiB ? ' (goal >= 0.75)' : '')],
      }));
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

const smallRefs = (goal) => [ONE_AT_A_TIME, { ...PARALLEL_8, goal }];

async function main() {
  const binary = path.resolve(opt('--launcher', null) ?? buildLauncher());
  // Before the devserver starts here: the inner run serves its port itself.
  if (only.has('journaled')) benchJournaled(binary);
  const server = await startDevServer();
  try {
    if (only.has('delayed')) {
      for (const delayMs of [25, 100]) {
        await benchDelayed(binary, server, { count: 1000, size: 1024, delayMs, references: smallRefs('0.9') });
      }
    }
    if (only.has('delayed-large')) {
      // one at a time would take 500 s a repetition
      await benchDelayed(binary, server, { count: 20000, size: 4096, delayMs: 25, references: [{ ...PARALLEL_8, goal: '0.9' }] });
    }
    if (only.has('small')) {
      const sizeOf = (i) => 4096 + ((i * 2654435761) % (60 * 1024));
      await withFiles('small', (src) => writeRandomFiles(src, 5000, sizeOf, 50), (src) =>
        compareInstall('5,000 files of 4-64 KiB', binary, server, src, { onDisk: false, references: smallRefs('1.0') }));
    }
    if (only.has('tiny')) {
      await withFiles('tiny', (src) => writeRandomFiles(src, 50000, () => 256, 100), (src) =>
        compareInstall('50,000 files of 256 B', binary, server, src, { onDisk: false, references: smallRefs('1.0') }));
    }
    if (only.has('single')) await benchSingle(binary, server);
    if (only.has('big')) {
      await withFiles('big', (src) => { for (let i = 0; i < 16; i++) writeRandomFile(path.join(src, `data/pack${i}.pak`), GiB / 16); },
        (src) => compareInstall('1 GiB in 16 files', binary, server, src, {
          onDisk: true, bytes: GiB, references: [{ name: 'curl', goal: '1.0' }, { ...PARALLEL_8 }],
        }));
    }
    if (only.has('memory')) await benchMemory(binary, server);
    if (only.has('check')) await benchCheck(binary, server);
    if (only.has('control')) await benchControl(binary, server);
    if (only.has('repair')) await benchRepair(binary, server);
  } finally {
    await server.stop();
  }
}

// Peak resident memory of a first install of one big file.
async function benchMemory(binary, server) {
  if (isWine(binary)) return console.log('memory: not measured under Wine');
  for (const size of [256 * MiB, 2 * GiB]) {
    await withFiles('mem', (src) => writeRandomFile(path.join(src, 'huge.pak'), size), async (src) => {
      await server.control('/__dev/release/folder', { dir: src, version: 'mem', onDisk: true });
      const loadBefore = loadAverage();
      const peaks = [];
      for (let rep = 0; rep < REPS; rep++) peaks.push((await freshInstall(binary)).peak / 1024);
      printFigure(`first install of one file of ${size / MiB} MiB`, [`peak resident ${spread(peaks, 1)} MiB (goal < 64 MiB, flat)`], loadBefore);
    });
  }
}

// Releases of 1,000 to 50,000 files, each installed for real by a launcher:
// its memory during and after the install, /api/state during the download and
// at rest, and /api/check against a find walk of the installed folder.
async function benchCheck(binary, server) {
  for (const count of [1000, 20000, 50000]) {
    const files = [];
    for (let i = 0; i < count; i++) files.push({ path: `d${i % 100}/s${i % 7}/file${i}.dat`, text: `content ${i}` });
    files.push({ path: 'Game.exe', text: 'MZ' });
    await server.control('/__dev/release', { version: `many${count}`, files });
    const loadBefore = loadAverage();
    const reps = [];
    for (let rep = 0; rep < REPS; rep++) reps.push(await installedLauncher(binary, server, count, files));
    const all = (key) => reps.flatMap((r) => r[key]);
    const each = (key) => reps.map((r) => r[key]);
    const msOf = (xs) => spread(xs.map((x) => x * 1000));
    const lines = [
      `first install ${spread(each('install'))} s`,
      `/api/state during the download: median ${msOf(each('stateDuringMedian'))} ms, 99th percentile ${msOf(each('stateDuringP99'))} ms (goal <= 3 ms)`,
      `/api/state at rest (polls 0-400 ms apart): median ${msOf(each('stateIdleMedian'))} ms, 99th percentile ${msOf(each('stateIdleP99'))} ms (goal <= 3 ms); ` +
        `a plain node server polled alike: median ${msOf(each('plainMedian'))} ms, 99th percentile ${msOf(each('plainP99'))} ms`,
      `/api/check ${msOf(each('check'))} ms, find -printf '%s %p\\n' ${msOf(each('find'))} ms, ratio ${spread(perRep(each('check'), each('find')))} (goal <= 1.0); the manifest alone by curl ${msOf(all('fetchOnly'))} ms`,
    ];
    if (reps[0].peakInstall !== undefined) {
      lines.push(`resident memory: peak of the install ${spread(each('peakInstall'), 1)} MiB (goal < 32), ` +
        `2 s after it ${spread(each('afterInstall'), 1)} MiB (goal < 20), peak once a new release is checked ${spread(each('peakNext'), 1)} MiB`);
    }
    printFigure(`${count.toLocaleString('en')} files`, lines, loadBefore);
  }
}

// One launcher: a real first install, then the figures of an installed release.
async function installedLauncher(binary, server, count, files) {
  const dataDir = tmp('check');
  const l = await startLauncher(binary, dataDir);
  try {
    const r = {};
    const during = [];
    r.install = await launcherInstall(l, { pollMs: 50, stateTimes: during });
    r.stateDuringMedian = median(during);
    r.stateDuringP99 = percentile(during, 0.99);
    if (l.memory) r.peakInstall = l.memory.peakKiB() / 1024;
    await sleep(2000);
    if (l.memory) r.afterInstall = l.memory.residentKiB() / 1024;
    Object.assign(r, await stateAtRest(l), await checkAgainstFind(l));
    // The same files under a new version: the check holds the recorded release and the new one at once.
    await server.control('/__dev/release', { version: `many${count}-next`, files });
    const next = await l.call('/api/check');
    if (next.progress.needFiles !== 0) throw new Error(`needFiles ${next.progress.needFiles}`);
    if (l.memory) r.peakNext = l.memory.peakKiB() / 1024;
    await server.control('/__dev/release', { version: `many${count}`, files });
    return r;
  } finally {
    await l.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

// The same polls of a server that only answers a fixed text, in a process of
// its own: what the machine and this client add to every answer.
async function startPlainServer() {
  const code = `const body = JSON.stringify({ state: "x".repeat(400) });
    require("http").createServer((q, s) => { s.setHeader("content-type", "application/json"); s.end(body); })
      .listen(0, "127.0.0.1", function () { console.log(this.address().port); });`;
  const child = spawn(process.execPath, ['-e', code], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve) => child.stdout.once('data', (d) => resolve(Number(String(d)))));
  return { url: `http://127.0.0.1:${port}/`, stop: () => child.kill('SIGKILL') };
}

// Polls as the page makes them, some back to back and some after a rest, each
// followed by the same poll of the plain server.
async function stateAtRest(l) {
  const plain = await startPlainServer();
  const times = [];
  const reference = [];
  try {
    for (let i = 0; i < 100; i++) {
      const rest = [0, 50, 400][i % 3];
      await sleep(rest);
      const { s, t } = await timedState(l);
      if (!s.installed) throw new Error('not installed');
      times.push(t);
      await sleep(rest);
      const t0 = process.hrtime.bigint();
      await (await fetch(plain.url)).json();
      reference.push(seconds(t0));
    }
  } finally {
    plain.stop();
  }
  return {
    stateIdleMedian: median(times), stateIdleP99: percentile(times, 0.99),
    plainMedian: median(reference), plainP99: percentile(reference, 0.99),
  };
}

async function checkAgainstFind(l) {
  const check = [];
  const find = [];
  const fetchOnly = [];
  for (let rep = 0; rep < 7; rep++) {
    let t0 = process.hrtime.bigint();
    await run('curl', ['-sf', '-o', '/dev/null', `${DEV_URL}/game/manifest.json`]);
    fetchOnly.push(seconds(t0));
    t0 = process.hrtime.bigint();
    const s = await l.call('/api/check');
    check.push(seconds(t0));
    if (s.progress.needFiles !== 0) throw new Error(`needFiles ${s.progress.needFiles}`);
    t0 = process.hrtime.bigint();
    await run('find', [l.installDir, '-printf', '%s %p\n']);
    find.push(seconds(t0));
  }
  return { check: median(check), find: median(find), fetchOnly };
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
      if (baseline && rep % 2 === 0) theirs.push((await freshInstall(baseline)).t);
      ours.push((await freshInstall(binary)).t);
      if (baseline && rep % 2 === 1) theirs.push((await freshInstall(baseline)).t);
    }
    const line = `${LABEL}fresh install of ${count.toLocaleString('en')} files, placement record written per batch: ${spread(ours)} s`;
    if (!baseline) console.log(`${line} (give --baseline PATH for the ratio)`);
    else console.log(`${line}; without the record (baseline) ${spread(theirs)} s, ratio ${spread(perRep(ours, theirs), 3)} (goal <= 1.05)`);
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

await main();

const kDropBehindMiB = 64;
const ms = (x) => (x * 1000).toFixed(2);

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
      peak = Math.max(peak, l.memory?.peakKiB() ?? 0);
      await l.stop();
    }
    const ratios = launcher.map((t, k) => t / reference[k]);
    console.log(`repair, ${set.name}, ${mode.name}: launcher ${spread(launcher)} s, ${mode.refName} ${spread(reference)} s, ratio ${spread(ratios)} (goal <= ${mode.goal}; load ${loadAverage()})`);
    if (cached !== null) console.log(`  page cache after a cold repair: ${(cached / MiB).toFixed(1)} MiB of the ${(manifest.total / MiB).toFixed(0)} MiB read (files over ${kDropBehindMiB} MiB leave it behind the read)`);
    console.log(`  /api/state during the repair: median ${ms(median(reports))} ms, 99th percentile ${ms(percentile(reports, 0.99))} ms, most ${ms(Math.max(...reports))} ms over ${reports.length} reports (goal <= 10 ms); peak resident ${(peak / 1024).toFixed(1)} MiB`);
  }
  fs.rmSync(dataDir, { recursive: true, force: true });
}
