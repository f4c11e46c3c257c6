import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, post, get, assertError, assertInstallDir, EXPECTED_OS, VERSION, WINE, WORKER, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { update, listFiles } from './install_helpers.mjs';

const NO_RELEASE = 'אין חיבור לשרת העדכונים: עוד לא פורסמה גרסה של המשחק';
const TOKEN = 'dev-player-noa';

async function summary(l) {
  const res = await post(l, '/api/diagnostics');
  assert.equal(res.status, 200, res.text);
  assert.equal(res.headers['content-type'], 'application/json');
  return { text: res.text, body: JSON.parse(res.text) };
}

describe('support summary', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher();
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));

  test('what it holds on a fresh start', async () => {
    const { body } = await summary(l);
    assert.deepEqual(Object.keys(body), ['launcherVersion', 'gameVersion', 'system', 'port', 'installDir', 'freeBytes',
      'state', 'error', 'note', 'failures', 'gameRunning', 'server']);
    assert.equal(body.launcherVersion, VERSION);
    assert.equal(body.gameVersion, '');
    assert.match(body.system, EXPECTED_OS === 'windows' ? /^Windows \d+\.\d+\.\d+ x64/ : /^Linux \S+ \S+$/);
    if (WINE) assert.match(body.system, /\(Wine [^)]+\)$/);
    assert.equal(body.port, l.port);
    assertInstallDir(body.installDir, l.installDir);
    assert.ok(Number.isInteger(body.freeBytes) && body.freeBytes > 0, `${body.freeBytes}`);
    assert.deepEqual([body.state, body.error, body.note, body.failures, body.gameRunning], ['idle', '', '', [], false]);
    assert.equal(body.server, WORKER);
  });

  test('a POST like every action', async () => {
    assertError(await get(l, '/api/diagnostics'), 405, 'POST only');
  });

  test('failures with their time, the last 20 kept; the game version and the token never', async () => {
    await server.reset();
    assert.equal((await update(l)).progress.state, 'done');
    const version = server.dev.state.manifest.version;
    assert.equal((await post(l, '/api/play', JSON.stringify({ token: TOKEN }))).status, 204);
    assert.equal((await summary(l)).body.gameRunning, true);
    await server.control('/__dev/release/none');
    const t0 = Date.now();
    for (let i = 0; i < 21; i++) await post(l, '/api/check');
    const files = listFiles(l.dataDir);
    const { text, body } = await summary(l);
    assert.equal(body.state, 'error');
    assert.equal(body.error, NO_RELEASE);
    assert.equal(body.gameVersion, version);
    assert.equal(body.failures.length, 20);
    for (const f of body.failures) {
      assert.equal(f.message, NO_RELEASE);
      assert.match(f.time, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
      // The launcher's calendar time is this machine's.
      assert.ok(Math.abs(Date.parse(f.time) - t0) < 120_000, f.time);
    }
    assert.ok(!text.includes(TOKEN), 'the token is never in the summary');
    assert.deepEqual(listFiles(l.dataDir), files, 'nothing is written');
    await server.reset();
  });
});
