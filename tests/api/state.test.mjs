import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startLauncher, request, get, getState, setInstallDir, assertInstallDir, makeTempDir, unixPathOf,
  EXPECTED_OS, VERSION, WORKER, WINE,
} from './launcher.mjs';

const TOP_KEYS = ['gameRunning', 'installDir', 'installed', 'launcherVersion', 'limit', 'localVersion', 'os', 'port', 'progress', 'resumable', 'settings'];
const PROGRESS_KEYS = ['state', 'done', 'total', 'file', 'speed', 'error', 'remoteVersion', 'needBytes', 'needFiles', 'checked', 'note',
  'filesDone', 'filesTotal', 'diskNeed', 'diskFree', 'attempt', 'attempts', 'retryIn'];
const IDLE = { state: 'idle', done: 0, total: 0, file: '', speed: 0, error: '', remoteVersion: '', needBytes: 0, needFiles: 0, checked: false, note: '',
  filesDone: 0, filesTotal: 0, diskNeed: 0, diskFree: -1, attempt: 0, attempts: 0, retryIn: 0 };

const manifest = (version) => JSON.stringify({ version, files: [], total: 0 });

describe('state report', () => {
  let l;
  before(async () => { l = await startLauncher(); });
  after(() => l?.stop());

  test('fresh start', async () => {
    const { res, state } = await getState(l);
    assert.equal(res.headers['cache-control'], 'no-store');
    assert.ok(res.text.endsWith('}\n'), 'one JSON document and a line feed');
    assert.deepEqual(Object.keys(state), TOP_KEYS);
    assert.deepEqual(Object.keys(state.progress), PROGRESS_KEYS);
    assert.deepEqual(Object.keys(state.settings), ['worker']);
    assertInstallDir(state.installDir, l.installDir);
    assert.ok(fs.statSync(l.installDir).isDirectory(), 'install directory created at start');
    assert.equal(state.installed, false);
    assert.equal(state.gameRunning, false);
    assert.equal(state.limit, 0);
    assert.equal(state.resumable, false);
    assert.equal(state.launcherVersion, VERSION);
    assert.equal(state.localVersion, '');
    assert.equal(state.os, EXPECTED_OS);
    assert.equal(state.port, l.port);
    assert.deepEqual(state.progress, IDLE);
    assert.equal(state.settings.worker, WORKER);
  });

  test('any method gets the report', async () => {
    const expected = (await getState(l)).res.text;
    const cases = [
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: 'not json' },
      { method: 'PUT' },
      { method: 'DELETE' },
      { method: 'PATCH' },
      { method: 'OPTIONS' },
      { method: 'GET', path: '/api/state?x=1' },
    ];
    for (const c of cases) {
      const res = await request(l.port, { path: '/api/state', ...c });
      assert.equal(res.status, 200, JSON.stringify(c));
      assert.equal(res.headers['content-type'], 'application/json');
      assert.equal(res.text, expected, JSON.stringify(c));
    }
  });

  test('installed and localVersion follow the install directory on every call', async () => {
    // ordered so that each step changes the answer of the one before
    const cases = [
      { name: 'empty', files: {}, installed: false, localVersion: '' },
      { name: 'Game.exe and manifest', files: { 'Game.exe': 'MZ', '.manifest.json': manifest('1.2.3') }, installed: true, localVersion: '1.2.3' },
      { name: 'Game.exe only', files: { 'Game.exe': 'MZ' }, installed: false, localVersion: '' },
      { name: 'manifest only', files: { '.manifest.json': manifest('1.2.4') }, installed: false, localVersion: '1.2.4' },
      { name: 'Game.exe and invalid manifest', files: { 'Game.exe': 'MZ', '.manifest.json': '{"version":"9",' }, installed: false, localVersion: '' },
      { name: 'Game.exe and empty manifest', files: { 'Game.exe': 'MZ', '.manifest.json': '' }, installed: false, localVersion: '' },
      { name: 'Game.exe and manifest without version', files: { 'Game.exe': 'MZ', '.manifest.json': '{"files":[]}' }, installed: true, localVersion: '' },
      { name: 'Game.exe is a directory', files: { 'Game.exe': null, '.manifest.json': manifest('2.0') }, installed: true, localVersion: '2.0' },
      { name: 'manifest is a directory', files: { 'Game.exe': 'MZ', '.manifest.json': null }, installed: false, localVersion: '' },
      { name: 'other files only', files: { 'game.bin': 'x', 'manifest.json': manifest('3.0') }, installed: false, localVersion: '' },
    ];
    for (const c of cases) {
      setInstallDir(l.installDir, c.files);
      const { state } = await getState(l);
      assert.equal(state.installed, c.installed, c.name);
      assert.equal(state.localVersion, c.localVersion, c.name);
      assert.deepEqual(state.progress, IDLE, c.name);
    }
    setInstallDir(l.installDir, {});
  });

  test('strings keep their text and never carry <, > or & as they are', async () => {
    const versions = ['a<b>&c', 'גרסה 1.0', 'q"uote\\back', 'tab\there', '</script><script>'];
    for (const v of versions) {
      setInstallDir(l.installDir, { '.manifest.json': manifest(v) });
      const { res, state } = await getState(l);
      assert.equal(state.localVersion, v);
      assert.doesNotMatch(res.text, /[<>&]/, v);
    }
    setInstallDir(l.installDir, { '.manifest.json': manifest('a<b>&c') });
    assert.ok((await getState(l)).res.text.includes('"a\\u003cb\\u003e\\u0026c"'));
    setInstallDir(l.installDir, {});
  });

  test('a version that is not UTF-8 still gives a valid report', async () => {
    const bytes = Buffer.concat([Buffer.from('{"version":"v'), Buffer.from([0xff, 0xfe, 0xc3]), Buffer.from('","files":[]}')]);
    setInstallDir(l.installDir, { 'Game.exe': 'MZ', '.manifest.json': bytes });
    const res = await get(l, '/api/state');
    assert.equal(res.status, 200);
    const state = JSON.parse(res.text);
    // rejecting the manifest or replacing the bad bytes are both fine; garbage out is not
    assert.match(state.localVersion, /^(v\uFFFD*)?$/);
    setInstallDir(l.installDir, {});
    assert.equal((await getState(l)).state.localVersion, '');
  });
});

describe('data directory', () => {
  test('a missing data directory with Hebrew letters is created and reported', async () => {
    const base = makeTempDir();
    const dataDir = path.join(base, 'נתונים', 'עמוק');
    const l = await startLauncher({ dataDir, cleanup: [base] });
    try {
      assert.ok(fs.statSync(l.installDir).isDirectory());
      let { state } = await getState(l);
      assertInstallDir(state.installDir, l.installDir);
      setInstallDir(l.installDir, { 'Game.exe': 'MZ', '.manifest.json': manifest('7') });
      ({ state } = await getState(l));
      assert.equal(state.installed, true);
      assert.equal(state.localVersion, '7');
    } finally {
      await l.stop();
    }
  });

  test('an empty KELD_DATA_DIR means the user cache directory', async () => {
    const home = makeTempDir();
    const cwd = makeTempDir();
    const env = { KELD_DATA_DIR: '' };
    if (!WINE) Object.assign(env, { HOME: home, XDG_CACHE_HOME: path.join(home, 'cache') });
    const l = await startLauncher({ dataDir: home, env, cwd, cleanup: [home, cwd] });
    let created;
    try {
      const { state } = await getState(l);
      if (WINE) {
        assert.match(state.installDir, /^[A-Za-z]:\\.+\\ZAVU\\game$/);
        created = unixPathOf(state.installDir);
        assert.ok(!created.startsWith(cwd), `install dir ${created} is in the working directory`);
      } else {
        created = state.installDir;
        assert.ok(path.isAbsolute(created), created);
        assert.ok(created.startsWith(home + path.sep), `${created} is not under HOME or XDG_CACHE_HOME`);
        assert.ok(created.endsWith(path.join('ZAVU', 'game')), created);
      }
      assert.ok(fs.statSync(created).isDirectory(), `${created} was not created`);
      assert.deepEqual(fs.readdirSync(cwd), [], 'nothing is written to the working directory');
    } finally {
      await l.stop();
      // under Wine it lands in the prefix's local application data
      if (WINE && created?.endsWith(path.join('ZAVU', 'game'))) fs.rmSync(path.dirname(created), { recursive: true, force: true });
    }
  });
});
