import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { startLauncher, request, post, getState, assertError, hostPath, sleep, wineEnv, WINE, WORKER, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { update, gameRunningIs } from './install_helpers.mjs';

const sameDir = (a, b) => path.normalize(a.replaceAll('\\', '/')).toLowerCase() === path.normalize(b.replaceAll('\\', '/')).toLowerCase();

async function gameLog(dir, lines) {
  const file = path.join(dir, 'game.log');
  for (let i = 0; i < (WINE ? 300 : 100); i++) {
    if (fs.existsSync(file)) {
      const got = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean);
      if (got.length >= lines) return got.map((l) => JSON.parse(l));
    }
    await sleep(100);
  }
  throw new Error(`game.log does not have ${lines} lines`);
}


// A process the launcher did not start that runs the installed Game.exe.
function runGameOutside(dir) {
  const exe = path.join(dir, 'Game.exe');
  const env = { ...process.env, ZAVU_SAMPLEGAME_SECONDS: '60', ...(WINE ? wineEnv() : {}) };
  if (!WINE) fs.chmodSync(exe, 0o755);
  const child = spawn(WINE ? 'wine' : exe, WINE ? [exe] : [], { env, cwd: dir, detached: true, stdio: 'ignore' });
  return {
    stop: async () => {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
      if (child.exitCode === null && child.signalCode === null) await new Promise((r) => child.once('exit', r));
    },
  };
}

describe('play, open-folder', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    l = await startLauncher({ env: { ZAVU_SAMPLEGAME_SECONDS: '3' } });
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));

  test('without Game.exe: 400', async () => {
    assertError(await post(l, '/api/play', '{"token":"t"}'), 400, 'המשחק לא מותקן');
    assert.ok(!fs.existsSync(path.join(l.installDir, 'config.json')));
  });

  test('play starts the game in the install directory with config.json, twice once the first has ended', async () => {
    assert.equal((await update(l)).progress.state, 'done');
    for (const token of ['dev-player-noa', 'dev-player-noa']) {
      const res = await post(l, '/api/play', JSON.stringify({ token }));
      assert.equal(res.status, 204, res.text);
      assert.equal(res.text, '');
      await gameRunningIs(l, false);
    }
    const runs = await gameLog(l.installDir, 2);
    assert.equal(runs.length, 2);
    for (const run of runs) {
      assert.ok(sameDir(run.cwd, hostPath(l.installDir)), `${run.cwd} is the install directory`);
      assert.deepEqual(run.args, []);
      assert.deepEqual(JSON.parse(run.config), { server: WORKER, token: 'dev-player-noa' });
    }
    const config = fs.readFileSync(path.join(l.installDir, 'config.json'), 'utf8');
    assert.equal(config, JSON.stringify({ server: WORKER, token: 'dev-player-noa' }));
    if (!WINE) assert.equal(fs.statSync(path.join(l.installDir, 'config.json')).mode & 0o777, 0o600);
  });

  test('the token from the body, or empty', async () => {
    const cases = [
      { body: '{}', token: '' },
      { body: '{"Token":"from-capital"}', token: 'from-capital' },
      { body: 'not json', token: '' },
      { body: JSON.stringify({ token: 'x'.repeat(8200) }), token: '' },
      { body: JSON.stringify({ token: 'a<b>&c' }), token: 'a<b>&c' },
    ];
    for (const c of cases) {
      await gameRunningIs(l, false);
      const res = await post(l, '/api/play', c.body);
      assert.equal(res.status, 204, c.body.slice(0, 20));
      const config = fs.readFileSync(path.join(l.installDir, 'config.json'), 'utf8');
      assert.deepEqual(JSON.parse(config), { server: WORKER, token: c.token });
      if (c.token.includes('<')) assert.ok(config.includes('\\u003cb\\u003e\\u0026c'));
    }
  });

  test('while the game runs: a second play, update and uninstall are refused at once', async () => {
    await gameRunningIs(l, false);
    const before = fs.readdirSync(l.installDir).sort();
    const started = await post(l, '/api/play', '{"token":"t"}');
    assert.equal(started.status, 204, started.text);
    const state = await gameRunningIs(l, true);
    assert.notEqual(state.progress.state, 'downloading');
    const cases = [
      { path: '/api/play', message: 'המשחק כבר פועל' },
      { path: '/api/update', message: 'המשחק פועל – סגור אותו כדי לעדכן' },
      { path: '/api/uninstall', message: 'המשחק פועל – סגור אותו כדי לעדכן' },
    ];
    for (const c of cases) {
      const t0 = Date.now();
      assertError(await post(l, c.path, '{"token":"t"}'), 409, c.message);
      assert.ok(Date.now() - t0 < 5000, `${c.path} answers at once`);
    }
    assert.deepEqual(fs.readdirSync(l.installDir).sort().filter((n) => n !== 'game.log'), before.filter((n) => n !== 'game.log'));
    assert.notEqual((await getState(l)).state.progress.state, 'downloading');
    await gameRunningIs(l, false);
  });

  test('a process the launcher did not start holds Game.exe: the same refusals', async () => {
    await gameRunningIs(l, false);
    const outside = runGameOutside(l.installDir);
    try {
      await gameRunningIs(l, true);
      assertError(await post(l, '/api/update'), 409, 'המשחק פועל – סגור אותו כדי לעדכן');
      assertError(await post(l, '/api/uninstall'), 409, 'המשחק פועל – סגור אותו כדי לעדכן');
      assertError(await post(l, '/api/play', '{}'), 409, 'המשחק כבר פועל');
      assert.ok(fs.existsSync(path.join(l.installDir, 'Game.exe')));
    } finally {
      await outside.stop();
    }
    await gameRunningIs(l, false);
    assert.equal((await update(l)).progress.state, 'done');
  });

  test('the content type rule applies to play, uninstall and open-folder', async () => {
    for (const p of ['/api/play', '/api/uninstall', '/api/open-folder', '/api/check', '/api/update']) {
      const res = await request(l.port, { method: 'POST', path: p, body: '{}', headers: { 'Content-Type': 'text/plain' } });
      assert.equal(res.status, 415, p);
    }
    const res = await post(l, '/api/open-folder');
    assert.equal(res.status, 204);
  });
});

describe('play with an outdated launcher', () => {
  let server;
  let l;
  before(async () => {
    server = await startDevServer();
    await server.control('/__dev/launcher', { release: { version: '99.0.0', zipSha256: 'a'.repeat(64), exeSha256: 'b'.repeat(64), notes: 'newer' } });
    l = await startLauncher();
  });
  after(() => teardown(() => l?.stop(), () => server?.stop()));

  test('426 comes first, before the install test, and no game starts', async () => {
    // The release record arrives from a fetch at start-up.
    let res;
    for (let i = 0; i < 100; i++) {
      res = await post(l, '/api/play', '{"token":"t"}');
      if (res.status === 426) break;
      await sleep(100);
    }
    assertError(res, 426, "חובה לעדכן את הלאנצ'ר לפני שמשחקים");
    fs.writeFileSync(path.join(l.installDir, 'Game.exe'), 'MZ');
    assertError(await post(l, '/api/play', '{"token":"t"}'), 426, "חובה לעדכן את הלאנצ'ר לפני שמשחקים");
    assert.ok(!fs.existsSync(path.join(l.installDir, 'config.json')));
  });
});
