import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, getState, assertError, WINE, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { publish, update, repair, waitUntilSettled, assertInstalled, blobPath, bytes, listFiles, gameRunningIs } from './install_helpers.mjs';
import { holdWithoutSharing } from './file_holder.mjs';

const FILES = {
  'Game.exe': 'MZ game',
  'data/a.pak': bytes('a', 300_000),
  'data/b.pak': bytes('b', 70_000),
  'maps/one.map': bytes('map', 5000),
};
const NAMES = Object.keys(FILES).length;

// As root the launcher would read a file without read permission; it runs
// without the capabilities that let it.
const UNREADABLE_WRAP = !WINE && process.getuid?.() === 0
  ? ['setpriv', '--bounding-set', '-dac_override,-dac_read_search', '--']
  : [];


const blobsFetched = (log) => log.map((r) => r.path).filter((p) => p.startsWith('/game/blob/'));
const localManifest = (dir) => JSON.parse(fs.readFileSync(path.join(dir, '.manifest.json'), 'utf8'));

describe('repair', () => {
  let server;
  let l;
  let release;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher({ wrap: UNREADABLE_WRAP, env: { ZAVU_SAMPLEGAME_SECONDS: '3' } });
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));
  beforeEach(async () => {
    await server.reset();
    await post(l, '/api/uninstall');
    release = await publish(server, '7', FILES);
    assert.equal((await update(l)).progress.state, 'done');
  });

  // Runs a repair; returns the final report and the blob paths it fetched.
  async function repaired() {
    const before = (await server.log()).length;
    const res = await post(l, '/api/repair');
    assert.equal(res.status, 200, res.text);
    assert.equal(JSON.parse(res.text).progress.state, 'repairing');
    const state = await waitUntilSettled(l);
    return { state, fetched: blobsFetched((await server.log()).slice(before)) };
  }

  test('sound files: all read, none fetched', async () => {
    const { state, fetched } = await repaired();
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.equal(state.progress.note, 'כל הקבצים תקינים');
    assert.deepEqual(fetched, []);
    assertInstalled(l.installDir, FILES);
  });

  const damages = [
    {
      name: 'a file changed in place at the same size',
      file: 'data/a.pak',
      damage: (p) => {
        const changed = Buffer.from(FILES['data/a.pak']);
        changed[123_456] ^= 0x5a;
        fs.writeFileSync(p, changed);
      },
    },
    { name: 'a missing file', file: 'maps/one.map', damage: (p) => fs.rmSync(p) },
    { name: 'a truncated file', file: 'data/b.pak', damage: (p) => fs.truncateSync(p, 1000) },
    {
      name: 'a file replaced by a folder',
      file: 'data/b.pak',
      damage: (p) => {
        fs.rmSync(p);
        fs.mkdirSync(p);
      },
    },
  ];
  for (const c of damages) {
    test(`${c.name} is mended, and only it is fetched`, async () => {
      c.damage(path.join(l.installDir, c.file));
      const { state, fetched } = await repaired();
      assert.equal(state.progress.state, 'done', state.progress.error);
      assert.equal(state.progress.note, `נבדקו ${NAMES} קבצים · תוקנו 1`);
      assert.deepEqual(fetched, [blobPath(release, c.file)]);
      assertInstalled(l.installDir, FILES);
      assert.deepEqual(localManifest(l.installDir), release);
      assert.equal(state.installed, true);
    });
  }

  test('the quick check misses damage in place; the repair finds it', async () => {
    const p = path.join(l.installDir, 'data/a.pak');
    const changed = Buffer.from(FILES['data/a.pak']);
    changed[0] ^= 1;
    fs.writeFileSync(p, changed);
    const checked = JSON.parse((await post(l, '/api/check')).text);
    assert.equal(checked.progress.needFiles, 0);
    const { state } = await repaired();
    assert.equal(state.progress.note, `נבדקו ${NAMES} קבצים · תוקנו 1`);
    assert.equal(state.progress.needFiles, 0);
    assert.equal(state.progress.total, FILES['data/a.pak'].length, 'Total is the bytes fetched at the end');
  });

  test('a folder copied in without .manifest.json is adopted without fetching', async () => {
    fs.rmSync(path.join(l.installDir, '.manifest.json'));
    fs.writeFileSync(path.join(l.installDir, 'notes.txt'), 'the player\'s own');
    let { state } = await getState(l);
    assert.equal(state.installed, false);
    const result = await repaired();
    state = result.state;
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.equal(state.progress.note, 'כל הקבצים תקינים');
    assert.deepEqual(result.fetched, []);
    assert.equal(state.installed, true);
    assert.equal(state.localVersion, '7');
    assert.deepEqual(localManifest(l.installDir), release);
    // Files the release does not name are left alone.
    assertInstalled(l.installDir, FILES, ['.manifest.json', 'notes.txt']);
  });

  test('a file that cannot be read is named, the run ends with the error and nothing changes', async () => {
    const broken = path.join(l.installDir, 'data/b.pak');
    fs.truncateSync(broken, 10);
    const target = path.join(l.installDir, 'data/a.pak');
    const hold = await holdWithoutSharing(target);
    let result;
    try {
      const before = listFiles(l.installDir);
      result = await repaired();
      assert.deepEqual(listFiles(l.installDir), before, 'nothing changed');
    } finally {
      await hold.release();
    }
    const { state, fetched } = result;
    assert.equal(state.progress.state, 'error');
    assert.ok(state.progress.error.startsWith('קריאת הקובץ data/a.pak נכשלה: '), state.progress.error);
    assert.deepEqual(fetched, []);
    // Readable again, the next repair mends the truncated file.
    const again = await repair(l);
    assert.equal(again.progress.state, 'done', again.progress.error);
    assertInstalled(l.installDir, FILES);
  });

  test('refused while a download runs: the answer is the state report, nothing starts', async () => {
    const v2 = await publish(server, '8', { ...FILES, 'Game.exe': 'MZ game 2' });
    await server.fault({ path: blobPath(v2, 'Game.exe'), delayMs: 1500, times: 1 });
    const started = JSON.parse((await post(l, '/api/update')).text);
    assert.equal(started.progress.state, 'downloading');
    const res = await post(l, '/api/repair');
    assert.equal(res.status, 200, res.text);
    assert.equal(JSON.parse(res.text).progress.state, 'downloading');
    const state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assert.equal(state.progress.note, '');
  });

  test('a download and an uninstall wait while a repair runs', async () => {
    // The mend of a file slowed down keeps the repair going.
    fs.rmSync(path.join(l.installDir, 'data/a.pak'));
    await server.fault({ path: blobPath(release, 'data/a.pak'), delayMs: 1500, times: 1 });
    assert.equal(JSON.parse((await post(l, '/api/repair')).text).progress.state, 'repairing');
    const upd = JSON.parse((await post(l, '/api/update')).text);
    assert.equal(upd.progress.state, 'repairing');
    assert.equal((await post(l, '/api/uninstall')).status, 409);
    const state = await waitUntilSettled(l);
    assert.equal(state.progress.state, 'done', state.progress.error);
    assertInstalled(l.installDir, FILES);
  });

  test('refused while the game runs', async () => {
    // The sample release carries a Game.exe that runs.
    await server.control('/__dev/release/sample');
    assert.equal((await update(l)).progress.state, 'done');
    assert.equal((await post(l, '/api/play', '{"token":"t"}')).status, 204);
    await gameRunningIs(l, true);
    const before = (await server.log()).length;
    assertError(await post(l, '/api/repair'), 409, 'המשחק פועל – סגור אותו כדי לעדכן');
    const { state } = await getState(l);
    assert.equal(state.progress.state, 'done', 'the state of the update before');
    await gameRunningIs(l, false);
    assert.deepEqual((await server.log()).slice(before), []);
  });
});
