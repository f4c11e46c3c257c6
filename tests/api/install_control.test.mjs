import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, getState, makeTempDir, assertError, sleep, teardown, WINE } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { folderFiles, publishFiles } from '../../tools/devserver/modules/releases.mjs';
import { publish, update, waitUntilSettled, bytes, sha256, assertInstalled } from './install_helpers.mjs';

const MiB = 1024 * 1024;

// Polls the state report until `ok(state)`.
async function until(l, ok, what, timeoutMs = WINE ? 240_000 : 120_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const { state } = await getState(l);
    if (ok(state)) return state;
    if (Date.now() > deadline) throw new Error(`${what}: ${JSON.stringify(state.progress)}`);
    await sleep(50);
  }
}

// Blob requests of the devserver's log from `from` on, by hash.
function blobRequests(server, from = 0) {
  const byHash = new Map();
  for (const e of server.dev.log.slice(from)) {
    const m = /^\/game\/blob\/([0-9a-f]{64})$/.exec(e.path);
    if (!m) continue;
    if (!byHash.has(m[1])) byHash.set(m[1], []);
    byHash.get(m[1]).push(e);
  }
  return byHash;
}

// A big release file on disk, served from there: [dir, manifest].
async function bigRelease(server, size) {
  const dir = makeTempDir('zavu-big-');
  const data = bytes('big', size);
  fs.writeFileSync(path.join(dir, 'big.pak'), data);
  fs.writeFileSync(path.join(dir, 'Game.exe'), 'MZ big');
  // Published in-process: hashing a big file would outlast a control request.
  const manifest = publishFiles(server.dev.state, 'big', folderFiles(dir, { onDisk: true }));
  return { dir, data, manifest, hash: sha256(data) };
}

describe('pause and resume', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher();
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));

  test('a pause of 2,000 files, then "continue": every placed file is fetched once', async () => {
    const files = { 'Game.exe': 'MZ many' };
    for (let i = 0; i < 2000; i++) files[`data/f${String(i).padStart(4, '0')}.dat`] = bytes(`many-${i}`, 3000 + i);
    const m = await publish(server, 'many', files);
    // Slow answers, so the pause comes in the middle.
    await server.fault({ prefix: '/game/blob/', delayMs: WINE ? 10 : 5 });
    const from = server.dev.log.length;
    assert.equal((await post(l, '/api/update')).status, 200);
    await until(l, (s) => s.progress.filesDone >= 300, 'a few hundred files in');
    const res = await post(l, '/api/pause');
    assert.equal(res.status, 200);
    const paused = await until(l, (s) => s.progress.state !== 'downloading', 'the run ends');
    assert.equal(paused.progress.state, 'paused', paused.progress.error);
    assert.equal(paused.progress.error, '');
    assert.ok(paused.progress.done > 0 && paused.progress.done < paused.progress.total, JSON.stringify(paused.progress));
    assert.equal(paused.progress.filesTotal, m.files.length);
    assert.equal(paused.resumable, true);
    assert.ok(fs.existsSync(path.join(l.installDir, '.manifest.placed')));
    const placedBefore = paused.progress.filesDone;

    await server.clearFaults();
    const done = await update(l);
    assert.equal(done.progress.state, 'done', done.progress.error);
    assert.equal(done.progress.filesTotal, m.files.length - placedBefore, 'the second run only fetches what was missing');
    assert.equal(done.resumable, false);
    assertInstalled(l.installDir, files);
    const twice = [...blobRequests(server, from).values()].filter((r) => r.length > 1).length;
    // Only the files in flight at the pause (read ahead, not yet taken) come again.
    assert.ok(twice <= 32, `${twice} files fetched twice`);
    assert.equal(blobRequests(server, from).size, m.files.length);
  });

  test('a pause while nothing downloads changes nothing', async () => {
    const before = (await getState(l)).res.text;
    const res = await post(l, '/api/pause');
    assert.equal(res.status, 200);
    assert.equal(res.text, before);
  });

  test('a pause during the pause between attempts ends the run at once', async () => {
    const m = await publish(server, 'retry', { 'Game.exe': 'MZ retry', 'a.dat': bytes('retry', 1000) });
    await server.fault({ path: `/game/blob/${m.files.find((f) => f.path === 'a.dat').sha256}`, status: 503 });
    assert.equal((await post(l, '/api/update')).status, 200);
    // The first attempt fails and the 1 s pause begins; the 3 s one follows.
    await sleep(WINE ? 2500 : 1500);
    const t0 = Date.now();
    await post(l, '/api/pause');
    const state = await until(l, (s) => s.progress.state !== 'downloading', 'the run ends');
    assert.equal(state.progress.state, 'paused');
    assert.ok(Date.now() - t0 < 2000, 'no waiting out the pause');
    await server.clearFaults();
    assert.equal((await update(l)).progress.state, 'done');
  });
});

describe('resume inside a large file', () => {
  let server;
  const launchers = [];
  const dirs = [];
  before(async () => { server = await startDevServer(); });
  after(() => teardown(...launchers.map((l) => () => l.stop()), () => server?.stop(), () => dirs.forEach((d) => fs.rmSync(d, { recursive: true, force: true }))));

  // Each case cuts the first answer at 90 %; the second answer is as the server gives it.
  const CASES = [
    { name: 'range answered with 206', second: null, fetchedAgain: (size) => [0.09 * size, 0.11 * size], range: true },
    { name: 'range answered with 200', second: { ignoreRange: true }, fetchedAgain: (size) => [size, size], range: true },
  ];

  test('a 256 MiB file cut at 90 % goes on with a range request; the whole file decides', async () => {
    const size = 256 * MiB;
    const big = await bigRelease(server, size);
    dirs.push(big.dir);
    for (const c of CASES) {
      const l = await startLauncher();
      launchers.push(l);
      const blob = `/game/blob/${big.hash}`;
      await server.fault({ path: blob, cut: Math.floor(0.9 * size), times: 1 });
      if (c.second) await server.fault({ path: blob, times: 1, ...c.second });
      const from = server.dev.log.length;
      const state = await update(l);
      assert.equal(state.progress.state, 'done', `${c.name}: ${state.progress.error}`);
      assert.equal(state.progress.done, state.progress.total, c.name);
      const asked = blobRequests(server, from).get(big.hash);
      assert.equal(asked.length, 2, c.name);
      assert.equal(asked[0].range, undefined, c.name);
      assert.match(asked[1].range ?? '', /^bytes=\d+-$/, c.name);
      const start = Number(/\d+/.exec(asked[1].range)[0]);
      assert.ok(start >= 0.89 * size && start <= 0.9 * size, `${c.name}: resumed at ${start}`);
      const [least, most] = c.fetchedAgain(size);
      assert.ok(asked[1].bytes >= least && asked[1].bytes <= most, `${c.name}: ${asked[1].bytes} bytes again`);
      const got = fs.readFileSync(path.join(l.installDir, 'big.pak'));
      assert.equal(sha256(got), big.hash, c.name);
      assert.ok(!fs.existsSync(path.join(l.installDir, 'big.pak.part')), c.name);
    }
  });

  test('a partial file left by a killed run is continued by the next run', async () => {
    const size = 64 * MiB;
    const big = await bigRelease(server, size);
    dirs.push(big.dir);
    const dataDir = makeTempDir('zavu-resume-');
    dirs.push(dataDir);
    let l = await startLauncher({ dataDir });
    await server.fault({ path: `/game/blob/${big.hash}`, cut: Math.floor(size / 2) });
    assert.equal((await post(l, '/api/update')).status, 200);
    const part = path.join(l.installDir, 'big.pak.part');
    for (let i = 0; i < 200 && !(fs.existsSync(part) && fs.statSync(part).size >= size / 4); i++) await sleep(50);
    await sleep(500);
    await l.proc.kill('SIGKILL');
    await l.stop().catch(() => {});
    const kept = fs.statSync(part).size;
    assert.ok(kept > 0 && kept <= size / 2, `kept ${kept}`);
    await server.clearFaults();
    l = await startLauncher({ dataDir });
    launchers.push(l);
    const from = server.dev.log.length;
    const state = await update(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    const asked = blobRequests(server, from).get(big.hash);
    assert.equal(asked.length, 1);
    assert.equal(asked[0].range, `bytes=${kept}-`);
    assert.equal(sha256(fs.readFileSync(path.join(l.installDir, 'big.pak'))), big.hash);
  });
});

describe('speed limit', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher();
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));

  test('bad bodies are refused; the limit is in the state report and none by default', async () => {
    assert.equal((await getState(l)).state.limit, 0);
    for (const body of ['not json', '{"bytesPerSecond":-1}', '{"bytesPerSecond":"fast"}', '[1]']) {
      assertError(await post(l, '/api/limit', body), 400, 'bad request');
    }
    assert.equal((await getState(l)).state.limit, 0);
    const res = await post(l, '/api/limit', '{"BytesPerSecond":3000000}');
    assert.equal(res.status, 204);
    assert.equal((await getState(l)).state.limit, 3_000_000);
    assert.equal((await post(l, '/api/limit', '{"bytesPerSecond":0}')).status, 204);
  });

  test('2 MB/s holds within 10 % over 20 s, and a change applies mid-run', async () => {
    const files = { 'Game.exe': 'MZ limit', 'big.pak': bytes('limit', 96 * MiB) };
    for (let i = 0; i < 40; i++) files[`small/s${i}.dat`] = bytes(`limit-${i}`, 50_000);
    await publish(server, 'limit', files);
    assert.equal((await post(l, '/api/limit', '{"bytesPerSecond":2000000}')).status, 204);
    assert.equal((await post(l, '/api/update')).status, 200);
    const first = await until(l, (s) => s.progress.done > 0, 'the first bytes');
    const t0 = Date.now();
    await sleep(20_000);
    const second = (await getState(l)).state;
    const rate = (second.progress.done - first.progress.done) / ((Date.now() - t0) / 1000);
    assert.equal(second.progress.state, 'downloading');
    assert.ok(Math.abs(rate - 2e6) <= 0.1 * 2e6, `rate ${rate}`);

    assert.equal((await post(l, '/api/limit', '{"bytesPerSecond":8000000}')).status, 204);
    await sleep(1000);
    const a = (await getState(l)).state.progress.done;
    const t1 = Date.now();
    await sleep(3000);
    const faster = ((await getState(l)).state.progress.done - a) / ((Date.now() - t1) / 1000);
    assert.ok(faster > 5e6 && faster < 8.8e6, `rate after the change ${faster}`);
    assert.equal((await post(l, '/api/limit', '{"bytesPerSecond":0}')).status, 204);
    const state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assertInstalled(l.installDir, files);
  });
});

// A file system of a given size in a private mount namespace (root only).
const ROOT = process.getuid?.() === 0 && !WINE;

describe('room on the disk', { skip: !ROOT && 'needs root for a private mount namespace (and the native launcher)' }, () => {
  let server;
  const launchers = [];
  before(async () => { server = await startDevServer(); });
  after(() => teardown(...launchers.map((l) => () => l.stop()), () => server?.stop()));

  async function launcherOnSmallDisk(size) {
    const dataDir = makeTempDir('zavu-small-');
    const wrap = ['unshare', '-m', 'sh', '-c', `mount -t tmpfs -o size=${size} tmpfs "$0" && exec "$@"`, dataDir];
    const l = await startLauncher({ dataDir, wrap, cleanup: [dataDir] });
    launchers.push(l);
    // The launcher's view of its own files.
    l.seen = path.join(`/proc/${l.proc.pid}/root`, l.installDir);
    return l;
  }

  const noRoom = /^אין מספיק מקום בדיסק: צריך \d+(\.\d)? MB, פנויים \d+(\.\d)? MB$/;

  test('too little room: the run ends before any file request and changes nothing', async () => {
    const l = await launcherOnSmallDisk('4m');
    await publish(server, 'wide', { 'Game.exe': 'MZ wide', 'big.pak': bytes('wide', 6 * MiB) });
    const checked = JSON.parse((await post(l, '/api/check')).text);
    assert.ok(checked.progress.diskFree >= 0 && checked.progress.diskFree < 4.2e6, JSON.stringify(checked.progress));
    assert.ok(checked.progress.diskNeed > checked.progress.diskFree);
    const from = server.dev.log.length;
    const state = await update(l);
    assert.equal(state.progress.state, 'error');
    assert.match(state.progress.error, noRoom);
    assert.equal(blobRequests(server, from).size, 0);
    assert.deepEqual(fs.readdirSync(l.seen), []);
  });

  test('a disk that fills during the run: the same text, no torn file, no partial file', async () => {
    const l = await launcherOnSmallDisk('16m');
    const files = { 'Game.exe': 'MZ fill', 'a.pak': bytes('fill-a', 4 * MiB), 'b.pak': bytes('fill-b', 4 * MiB), 'c.pak': bytes('fill-c', 4 * MiB) };
    const m = await publish(server, 'fill', files);
    for (const f of m.files) if (f.path !== 'Game.exe') await server.fault({ path: `/game/blob/${f.sha256}`, delayMs: 400, times: 1 });
    assert.equal((await post(l, '/api/update')).status, 200);
    await until(l, (s) => s.progress.done > 0 || s.progress.state !== 'downloading', 'the first bytes');
    // Someone else takes the room.
    try { fs.writeFileSync(path.join(l.seen, 'filler'), Buffer.alloc(10 * MiB)); } catch (e) { if (e.code !== 'ENOSPC') throw e; }
    const state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'error');
    assert.match(state.progress.error, noRoom);
    const left = fs.readdirSync(l.seen);
    assert.deepEqual(left.filter((n) => n.endsWith('.part')), []);
    for (const name of left) {
      if (!files[name]) continue;
      assert.equal(sha256(fs.readFileSync(path.join(l.seen, name))), sha256(files[name]), `${name} is whole`);
    }
  });
});
