import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, getState, sleep, WINE, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { publish, update, waitUntilSettled, assertInstalled, blobPath, bytes, sha256, listFiles } from './install_helpers.mjs';

const NO_SERVER = 'אין חיבור לשרת העדכונים: ';

describe('install and update', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher();
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));
  beforeEach(async () => {
    await server.reset();
    await post(l, '/api/uninstall');
  });

  test('fresh install of the sample release', async () => {
    const release = server.dev.state.manifest;
    let res = await post(l, '/api/check');
    assert.equal(res.status, 200);
    let state = JSON.parse(res.text);
    assert.equal(state.progress.state, 'idle');
    assert.equal(state.progress.checked, true);
    assert.equal(state.progress.remoteVersion, release.version);
    assert.equal(state.progress.needFiles, release.files.length);
    assert.equal(state.progress.needBytes, release.total);

    res = await post(l, '/api/update');
    assert.equal(JSON.parse(res.text).progress.state, 'downloading');
    state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.deepEqual(
      { ...state.progress, speed: 0, diskFree: 0 },
      { state: 'done', done: release.total, total: release.total, file: release.files.at(-1).path, speed: 0, error: '',
        remoteVersion: release.version, needBytes: 0, needFiles: 0, checked: true, note: '',
        filesDone: release.files.length, filesTotal: release.files.length, diskNeed: release.total, diskFree: 0,
        attempt: 0, attempts: 0, retryIn: 0 },
    );
    assert.ok(state.progress.diskFree > release.total, 'the free space of the volume');
    assert.equal(state.installed, true);
    assert.equal(state.localVersion, release.version);
    const files = Object.fromEntries(release.files.map((f) => [f.path, server.dev.state.blobs.get(f.sha256)]));
    assertInstalled(l.installDir, files);
    const local = fs.readFileSync(path.join(l.installDir, '.manifest.json'), 'utf8');
    assert.deepEqual(JSON.parse(local), release);
    // Compact, in the launcher's member order, with no line feed after it.
    const { version, files: list, total } = release;
    const compact = JSON.stringify({ version, files: list.map(({ path: p, size, sha256: h }) => ({ path: p, size, sha256: h })), total })
      .replace(/[<>&]/g, (c) => `\\u00${c.charCodeAt(0).toString(16)}`);
    assert.equal(local, compact);

    // Installed and current: nothing is needed and an update fetches no file.
    const before = (await server.log()).length;
    state = await update(l);
    assert.equal(state.progress.state, 'done');
    assert.equal(state.progress.total, 0);
    assert.deepEqual((await server.log()).slice(before).map((r) => r.path), ['/game/manifest.json']);
  });

  test('an update replaces the changed file, removes the dropped one and keeps config.json', async () => {
    const v1 = { 'Game.exe': 'MZ v1', 'data/keep.pak': bytes('keep', 70_000), 'data/dropped.pak': 'old' };
    await publish(server, '1', v1);
    assert.equal((await update(l)).progress.state, 'done');
    fs.writeFileSync(path.join(l.installDir, 'config.json'), '{"token":"x"}');
    fs.mkdirSync(path.join(l.installDir, 'saves'));
    fs.writeFileSync(path.join(l.installDir, 'saves', 'extra.dat'), 'x');

    const v2 = { 'Game.exe': 'MZ v2', 'data/keep.pak': v1['data/keep.pak'] };
    const m2 = await publish(server, '2', v2);
    const before = (await server.log()).length;
    const state = await update(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.equal(state.localVersion, '2');
    assertInstalled(l.installDir, v2, ['.manifest.json', 'config.json']);
    assert.ok(fs.statSync(path.join(l.installDir, 'saves')).isDirectory(), 'emptied directory stays');
    const fetched = (await server.log()).slice(before).map((r) => r.path).filter((p) => p.startsWith('/game/blob/'));
    assert.deepEqual(fetched, [blobPath(m2, 'Game.exe')]);
  });

  test('a file takes the place of an emptied directory and of a read-only file', async () => {
    // Version 2 drops data/*, which leaves the directory "data" empty.
    await publish(server, '1', { 'Game.exe': 'MZ', 'data/a.pak': 'a', 'ro.txt': 'old' });
    assert.equal((await update(l)).progress.state, 'done');
    await publish(server, '2', { 'Game.exe': 'MZ', 'ro.txt': 'old' });
    assert.equal((await update(l)).progress.state, 'done');
    assert.ok(fs.statSync(path.join(l.installDir, 'data')).isDirectory());
    fs.chmodSync(path.join(l.installDir, 'ro.txt'), 0o444);

    const v3 = { 'Game.exe': 'MZ', data: 'now a file', 'ro.txt': 'new' };
    await publish(server, '3', v3);
    const after = await update(l);
    assert.equal(after.progress.state, 'done', after.progress.error);
    assertInstalled(l.installDir, v3);
  });

  test('a game file whose full path passes 260 characters installs, counts as current and uninstalls', async () => {
    const deep = ['a', 'b', 'c'].map((c) => c.repeat(90)).join('/') + '/level.pak';
    const files = { 'Game.exe': 'MZ', [deep]: bytes('deep', 3000) };
    await publish(server, '1', files);
    let state = await update(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assertInstalled(l.installDir, files);
    state = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(state.progress.needFiles, 0);
    assert.equal((await post(l, '/api/uninstall')).status, 200);
    assert.deepEqual(fs.readdirSync(l.installDir), []);
  });

  test('after .manifest.json is lost, an update repairs a file damaged in place', async () => {
    const files = { 'Game.exe': 'MZ', 'data/a.pak': bytes('a', 50_000) };
    await publish(server, '1', files);
    await update(l);
    const damaged = Buffer.from(files['data/a.pak']);
    damaged[100] ^= 0xff;
    fs.writeFileSync(path.join(l.installDir, 'data/a.pak'), damaged);
    // Same size: the check reads no content, so the damage goes unnoticed...
    let state = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(state.progress.needFiles, 0);
    // ...until the local manifest is gone and every file is needed again.
    fs.rmSync(path.join(l.installDir, '.manifest.json'));
    state = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(state.progress.needFiles, 2);
    state = await update(l);
    assert.equal(state.progress.state, 'done');
    assertInstalled(l.installDir, files);
  });

  test('while downloading, update and check start nothing and uninstall is refused', async () => {
    const files = { 'Game.exe': 'MZ', 'big.pak': bytes('big', 200_000) };
    const m = await publish(server, '1', files);
    await server.fault({ path: blobPath(m, 'big.pak'), delayMs: WINE ? 4000 : 2000, times: 1 });
    let res = await post(l, '/api/update');
    assert.equal(JSON.parse(res.text).progress.state, 'downloading');
    await sleep(300);
    const before = (await server.log()).length;
    for (const endpoint of ['/api/update', '/api/check']) {
      res = await post(l, endpoint);
      assert.equal(res.status, 200);
      const progress = JSON.parse(res.text).progress;
      assert.equal(progress.state, 'downloading', endpoint);
      assert.equal(progress.total, m.total, endpoint);
    }
    res = await post(l, '/api/uninstall');
    assert.equal(res.status, 409);
    assert.equal(res.text, 'busy\n');
    assert.deepEqual((await server.log()).slice(before), [], 'no second check or download');
    const state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done');
    assertInstalled(l.installDir, files);

    res = await post(l, '/api/uninstall');
    assert.equal(res.status, 200);
    const after = JSON.parse(res.text);
    assert.equal(after.installed, false);
    assert.equal(after.localVersion, '');
    assert.deepEqual(after.progress, (await getState(l)).state.progress);
    assert.equal(after.progress.state, 'idle');
    assert.equal(after.progress.checked, false);
    assert.equal(after.progress.needFiles, 0);
    assert.deepEqual(fs.readdirSync(l.installDir), []);
  });

  test('uninstall with nothing installed recreates the empty install directory', async () => {
    fs.rmSync(l.installDir, { recursive: true, force: true });
    const res = await post(l, '/api/uninstall');
    assert.equal(res.status, 200);
    assert.deepEqual(fs.readdirSync(l.installDir), []);
  });

  test('check failures: no release at once, other statuses after four attempts', async () => {
    await server.control('/__dev/release/none');
    let started = Date.now();
    let state = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(state.progress.state, 'error');
    assert.equal(state.progress.error, NO_SERVER + 'עוד לא פורסמה גרסה של המשחק');
    assert.ok(Date.now() - started < 900, 'no pauses after 404');

    await server.control('/__dev/release/sample');
    await server.fault({ path: '/game/manifest.json', status: 503 });
    started = Date.now();
    const res = await post(l, '/api/check');
    state = JSON.parse(res.text);
    assert.equal(state.progress.error, NO_SERVER + 'HTTP 503');
    assert.ok(Date.now() - started >= 10_000, 'four attempts with 1+2+3+4 s of pauses');
    assert.equal(state.progress.checked, false);

    await server.clearFaults();
    state = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(state.progress.state, 'idle');
    assert.equal(state.progress.error, '');
    assert.equal(state.progress.checked, true);

    // A 200 whose body breaks off is that answer's result: no second request.
    for (const cut of [0, 10]) {
      await server.fault({ path: '/game/manifest.json', cut, times: 1 });
      const before = (await server.log()).length;
      state = JSON.parse((await post(l, '/api/check')).text);
      assert.equal(state.progress.state, 'error', `cut ${cut}`);
      assert.ok(state.progress.error.startsWith(NO_SERVER) && state.progress.error.length > NO_SERVER.length,
        `cut ${cut}: ${state.progress.error}`);
      const asked = (await server.log()).slice(before).filter((r) => r.path === '/game/manifest.json');
      assert.equal(asked.length, 1, `cut ${cut}`);
    }

    // A download whose check fails ends in "error" with the check's text.
    await server.fault({ path: '/game/manifest.json', status: 404 });
    await post(l, '/api/update');
    state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'error');
    assert.equal(state.progress.error, NO_SERVER + 'עוד לא פורסמה גרסה של המשחק');
  });

  test('a new run shows no speed until it has measured its own', async () => {
    // A held answer makes the run last past the 0.2 s after which a speed is reported.
    let m = await publish(server, '1', { 'Game.exe': 'MZ', 'data/a.pak': bytes('s1', 300_000) });
    await server.fault({ path: blobPath(m, 'data/a.pak'), delayMs: 500, times: 1 });
    let state = await update(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.ok(state.progress.speed > 0, 'the first run measured its speed');

    m = await publish(server, '2', { 'Game.exe': 'MZ', 'data/a.pak': bytes('s2', 300_000) });
    await server.fault({ path: '/game/manifest.json', delayMs: 1000, times: 1 });
    await server.fault({ path: blobPath(m, 'data/a.pak'), delayMs: 500, times: 1 });
    const res = await post(l, '/api/update');
    assert.equal(JSON.parse(res.text).progress.speed, 0);
    await sleep(300);
    assert.equal((await getState(l)).state.progress.speed, 0, 'still before the first byte');
    state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.ok(state.progress.speed > 0, 'the second run measured its own');
  });

  test('a hostile path in the release is refused and leaves the files before it', async () => {
    const a = 'first file';
    await server.control('/__dev/release/manifest', {
      manifest: { version: 'evil', total: 0, files: [
        { path: 'a.txt', size: a.length, sha256: sha256(a) },
        { path: '../escaped.txt', size: 1, sha256: sha256('x') },
      ] },
      blobs: [{ text: a }],
    });
    const state = await update(l);
    assert.equal(state.progress.state, 'error');
    assert.equal(state.progress.error, 'קובץ לא חוקי ברשימת הקבצים');
    // The placement record keeps a.txt counted for the next run.
    assert.deepEqual(Object.keys(listFiles(l.installDir)), ['.manifest.placed', 'a.txt']);
    assert.ok(!fs.existsSync(path.join(path.dirname(l.installDir), 'escaped.txt')));
  });
});
