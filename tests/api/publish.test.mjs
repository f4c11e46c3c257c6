// Publishing a release folder to the devserver, and what a player's launcher
// then sees.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, getState, assertError, hostPath, makeTempDir, sleep, WINE, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';

const ADMIN = 'dev-admin-token';
const sha256 = (b) => crypto.createHash('sha256').update(b).digest('hex');
const DEADLINE_MS = WINE ? 120_000 : 30_000;

// Release files; the folder name holds Hebrew letters so that paths travel as UTF-8.
const RELEASE = {
  'Game.exe': Buffer.from('MZ game ' + 'x'.repeat(5000)),
  'web/index.html': Buffer.from('<!doctype html><title>זאבו</title>'),
  'web/app.js': Buffer.from('console.log(1)\n'),
  'data/pak0.bin': crypto.randomBytes(300_000),
  'data/empty.dat': Buffer.alloc(0),
  'config.json': Buffer.from('{"token":"never published"}'),
  '.gitignore': Buffer.from('*.log\n'),
};
const PUBLISHED = Object.keys(RELEASE).filter((p) => p !== 'config.json' && p !== '.gitignore').sort();

function writeTree(root, files) {
  for (const [rel, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), content);
  }
  return root;
}

async function waitWhilePublishing(l) {
  const seen = [];
  const end = Date.now() + DEADLINE_MS;
  for (;;) {
    const { state } = await getState(l);
    seen.push(state.progress);
    if (state.progress.state !== 'publishing') return { final: state.progress, seen };
    if (Date.now() > end) throw new Error('publish did not end: ' + JSON.stringify(state.progress));
    await sleep(WINE ? 100 : 25);
  }
}

async function publishFolder(l, dir, token = ADMIN) {
  const res = await post(l, '/api/publish', JSON.stringify({ dir: hostPath(dir), token }));
  assert.equal(res.status, 200, res.text);
  assert.equal(JSON.parse(res.text).progress.state, 'publishing');
  return waitWhilePublishing(l);
}

const devLog = (dev) => dev.log();
const fault = (dev, f) => dev.fault(f);

describe('release publishing', () => {
  let dev;
  let l;
  let tmp;
  let folder;
  before(async () => {
    dev = await startDevServer();
    l = await startLauncher();
    tmp = makeTempDir('zavu-publish-');
    folder = writeTree(path.join(tmp, 'גרסה 1'), RELEASE);
  });
  after(() =>
    teardown(
      () => l?.stop(),
      () => dev?.stop(),
      () => tmp && fs.rmSync(tmp, { recursive: true, force: true }),
    ));
  beforeEach(() => dev.reset());

  test('a first publish uploads every file, a second only asks', async () => {
    const before = (await getState(l)).state.progress;
    const first = await publishFolder(l, folder);
    const total = PUBLISHED.reduce((n, p) => n + RELEASE[p].length, 0);
    assert.equal(first.final.state, 'done', first.final.error);
    assert.equal(first.final.note, 'הגרסה פורסמה');
    assert.equal(first.final.total, total);
    assert.equal(first.final.done, total);
    assert.equal(first.final.file, PUBLISHED.at(-1));
    assert.equal(first.final.checked, before.checked);
    const puts = (await devLog(dev)).filter((r) => r.method === 'PUT').map((r) => r.path);
    assert.deepEqual(puts.sort(), [...new Set(PUBLISHED.map((p) => '/api/admin/blob/' + sha256(RELEASE[p])))].sort());

    const manifest = await (await fetch(dev.url + '/game/manifest.json')).json();
    assert.match(manifest.version, /^\d{4}\.\d{2}\.\d{2}-\d{4}-[0-9a-f]{6}$/);
    const digest = sha256(PUBLISHED.map((p) => p + sha256(RELEASE[p])).join(''));
    assert.equal(manifest.version.slice(-6), digest.slice(0, 6));
    assert.deepEqual(manifest.files, PUBLISHED.map((p) => ({ path: p, size: RELEASE[p].length, sha256: sha256(RELEASE[p]) })));
    assert.equal(manifest.total, total);

    // Slow HEAD answers let the poll see Done climb.
    const seenBefore = (await devLog(dev)).length;
    await fault(dev, { prefix: '/game/blob/', method: 'HEAD', delayMs: WINE ? 400 : 150 });
    const second = await publishFolder(l, folder);
    assert.equal(second.final.state, 'done', second.final.error);
    assert.equal(second.final.done, total);
    const dones = second.seen.map((p) => p.done);
    for (let i = 1; i < dones.length; i++) assert.ok(dones[i] >= dones[i - 1], `Done went back: ${dones}`);
    assert.ok(dones.some((d) => d > 0 && d < total), `no step between 0 and Total: ${dones}`);
    const methods = (await devLog(dev)).slice(seenBefore).map((r) => r.method + ' ' + r.path.split('/').slice(0, 3).join('/'));
    assert.ok(!methods.some((m) => m.startsWith('PUT')), 'nothing uploaded again');
    assert.equal(methods.filter((m) => m.startsWith('HEAD')).length, PUBLISHED.length);
    assert.equal(methods.at(-1), 'POST /api/admin');
  });

  test('a refused upload ends the publish with the server\'s reason', async () => {
    const index = '/api/admin/blob/' + sha256(RELEASE['web/index.html']);
    await fault(dev, { path: index, method: 'PUT', status: 401, body: 'unauthorized' });
    const { final } = await publishFolder(l, folder);
    assert.equal(final.state, 'error');
    assert.equal(final.error, 'העלאת web/index.html נכשלה: unauthorized');
    assert.equal(final.file, 'web/index.html');
    assert.equal(final.note, '');
    // Files before it in the manifest were handled; no release was posted.
    const before = PUBLISHED.slice(0, PUBLISHED.indexOf('web/index.html'));
    assert.equal(final.done, before.reduce((n, p) => n + RELEASE[p].length, 0));
    assert.ok(!(await devLog(dev)).some((r) => r.path === '/api/admin/release'));
  });

  test('only an administrator may upload or publish', async () => {
    const { final } = await publishFolder(l, folder, 'dev-player-noa');
    assert.equal(final.state, 'error');
    assert.equal(final.error, `העלאת ${PUBLISHED[0]} נכשלה: unauthorized`);
  });

  test('a refused manifest is reported', async () => {
    await fault(dev, { path: '/api/admin/release', method: 'POST', status: 500, body: 'storage full' });
    const { final } = await publishFolder(l, folder);
    assert.equal(final.state, 'error');
    assert.equal(final.error, 'פרסום נכשל: storage full');
    assert.equal(final.done, final.total);
  });

  // Wine shows the Windows build a Unix link as a plain folder and a Unix name
  // that is not UTF-8 as a valid one, so neither case exists there.
  test('a folder the walk cannot take ends the publish in an error and sends nothing',
    { skip: WINE && 'no Windows links or invalid names under Wine' }, async () => {
      const cases = [
        // Never entered: this one would lead round for ever.
        ['link to a folder', (dir) => fs.symlinkSync(dir, path.join(dir, 'web', 'loop'), 'dir'), 'loop'],
        // No manifest can hold it as it is.
        ['name that is not Unicode', (dir) => fs.writeFileSync(
          Buffer.concat([Buffer.from(path.join(dir, 'data', 'x')), Buffer.from([0xff])]), 'x'), 'data'],
      ];
      for (const [name, arrange, named] of cases) {
        await dev.reset();
        const dir = writeTree(path.join(tmp, name), RELEASE);
        arrange(dir);
        const { final } = await publishFolder(l, dir);
        assert.equal(final.state, 'error', name);
        assert.ok(final.error.includes(named), `${name}: ${final.error}`);
        assert.equal(final.total, 0, name);
        const sent = (await devLog(dev)).filter((r) => r.path.startsWith('/api/admin/'));
        assert.deepEqual(sent, [], name);
      }
    });

  test('a folder without the two release files is refused', async () => {
    const bad = writeTree(path.join(tmp, 'no-game'), { 'web/index.html': 'i' });
    const res = await post(l, '/api/publish', JSON.stringify({ dir: hostPath(bad), token: ADMIN }));
    assertError(res, 400, 'בתיקייה צריכים להיות Game.exe ותיקיית web');
    assertError(await post(l, '/api/publish', JSON.stringify({ dir: hostPath(folder) })), 400, 'bad request');
  });

  test('a second publish while one runs is busy', async () => {
    await fault(dev, { prefix: '/game/blob/', method: 'HEAD', delayMs: 300 });
    const res = await post(l, '/api/publish', JSON.stringify({ dir: hostPath(folder), token: ADMIN }));
    assert.equal(res.status, 200, res.text);
    assertError(await post(l, '/api/publish', JSON.stringify({ dir: hostPath(folder), token: ADMIN })), 409, 'busy');
    const { final } = await waitWhilePublishing(l);
    assert.equal(final.state, 'done', final.error);
  });

  test('a publish during a download is busy', async () => {
    // A published release gives the download something to fetch, slowly.
    assert.equal((await publishFolder(l, folder)).final.state, 'done');
    await fault(dev, { prefix: '/game/blob/', method: 'GET', delayMs: 3000, times: 1 });
    const update = await post(l, '/api/update', '{}');
    assert.equal(update.status, 200, update.text);
    assert.equal(JSON.parse(update.text).progress.state, 'downloading');
    assertError(await post(l, '/api/publish', JSON.stringify({ dir: hostPath(folder), token: ADMIN })), 409, 'busy');
    const end = Date.now() + DEADLINE_MS;
    while ((await getState(l)).state.progress.state === 'downloading' && Date.now() < end) await sleep(100);
  });

  test('a player\'s launcher sees the new release and installs it', async () => {
    const { final } = await publishFolder(l, folder);
    assert.equal(final.state, 'done', final.error);
    const version = (await (await fetch(dev.url + '/game/manifest.json')).json()).version;
    const player = await startLauncher();
    try {
      const checked = JSON.parse((await post(player, '/api/check', '{}')).text).progress;
      assert.equal(checked.remoteVersion, version, checked.error);
      assert.equal(checked.needFiles, PUBLISHED.length);
      assert.equal((await post(player, '/api/update', '{}')).status, 200);
      const end = Date.now() + DEADLINE_MS;
      let state;
      do {
        await sleep(100);
        state = (await getState(player)).state;
      } while (state.progress.state === 'downloading' && Date.now() < end);
      assert.equal(state.progress.state, 'done', state.progress.error);
      assert.equal(state.localVersion, version);
      for (const p of PUBLISHED) assert.deepEqual(fs.readFileSync(path.join(player.installDir, p)), RELEASE[p], p);
    } finally {
      await player.stop();
    }
  });
});
