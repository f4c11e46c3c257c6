import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, request, post, assertError, hostPath, sleep, WINE, WORKER, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { update } from './install_helpers.mjs';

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

  test('play twice starts two games in the install directory with config.json', async () => {
    assert.equal((await update(l)).progress.state, 'done');
    for (const token of ['dev-player-noa', 'dev-player-noa']) {
      const res = await post(l, '/api/play', JSON.stringify({ token }));
      assert.equal(res.status, 204, res.text);
      assert.equal(res.text, '');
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
      const res = await post(l, '/api/play', c.body);
      assert.equal(res.status, 204, c.body.slice(0, 20));
      const config = fs.readFileSync(path.join(l.installDir, 'config.json'), 'utf8');
      assert.deepEqual(JSON.parse(config), { server: WORKER, token: c.token });
      if (c.token.includes('<')) assert.ok(config.includes('\\u003cb\\u003e\\u0026c'));
    }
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
