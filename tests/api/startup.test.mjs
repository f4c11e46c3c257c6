import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  startLauncher, spawnLauncher, getState, get, assertError, canConnect, occupy, release, makeTempDir, hostPath, sleep,
  FIRST_PORT, LAST_PORT, PORT_MESSAGE, WINE,
} from './launcher.mjs';

// first port from `from` on that nobody holds right now
async function firstFreeFrom(from) {
  for (let p = from; p <= LAST_PORT; p++) {
    const srv = await occupy(p);
    if (srv) {
      await release([srv]);
      return p;
    }
  }
  return null;
}

describe('start-up', () => {
  const held = [];
  after(() => release(held.splice(0)));

  test('removes what writers that ended left of their durable writes, and only that', async () => {
    const dataDir = makeTempDir();
    const game = path.join(dataDir, 'ZAVU', 'game');
    fs.mkdirSync(game, { recursive: true });
    // a process id that has just ended; under Wine one far above any Windows gives
    const ended = WINE ? 4294967281 : spawnSync('true').pid;
    const gone = [`config.json.tmp${ended}-0`, `.manifest.json.tmp${ended}-3`];
    const kept = ['config.json', 'notes.tmp', `config.json.tmpx${ended}-0`, `config.json.tmp${ended}`];
    // a writer that still runs: this test process
    if (!WINE) kept.push(`config.json.tmp${process.pid}-1`);
    for (const name of [...gone, ...kept]) fs.writeFileSync(path.join(game, name), '{"token":"secret"}');
    fs.mkdirSync(path.join(game, 'sub'));
    fs.writeFileSync(path.join(game, 'sub', `a.tmp${ended}-0`), 'game data');
    const l = await startLauncher({ dataDir });
    try {
      await getState(l);
      const left = fs.readdirSync(game).sort();
      assert.deepEqual(left, [...kept, 'sub'].sort());
      assert.ok(fs.existsSync(path.join(game, 'sub', `a.tmp${ended}-0`)), 'game files are the update check\'s affair');
    } finally {
      await l.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });

  test('prints one line with its URL and serves only on 127.0.0.1', async () => {
    const l = await startLauncher();
    try {
      assert.ok(l.port >= FIRST_PORT && l.port <= LAST_PORT, String(l.port));
      assert.equal(l.url, `http://127.0.0.1:${l.port}/`);
      assert.equal((await getState(l)).state.port, l.port);
      await get(l, '/');
      await sleep(300);
      assert.equal(l.stdout, `launcher on http://127.0.0.1:${l.port}/\n`);
      assert.equal(await canConnect(l.port, '127.0.0.2'), false, 'reachable on 127.0.0.2');
      assert.equal(await canConnect(l.port, '::1'), false, 'reachable on ::1');
    } finally {
      await l.stop();
    }
  });

  test('falls back to the next port when 47200 is taken', async (t) => {
    const blocker = await occupy(FIRST_PORT);
    if (!blocker) return t.skip(`port ${FIRST_PORT} is held by another program`);
    held.push(blocker);
    const expected = await firstFreeFrom(FIRST_PORT + 1);
    const l = await startLauncher();
    try {
      assert.equal(l.port, expected);
      assert.equal(l.url, `http://127.0.0.1:${expected}/`);
      assert.equal((await getState(l)).state.port, expected);
      // the guard must use the port it got, not the first of the range
      assert.equal((await get(l, '/api/state', { origin: `http://127.0.0.1:${expected}` })).status, 200);
      assertError(await get(l, '/api/state', { origin: `http://127.0.0.1:${FIRST_PORT}` }), 403, 'forbidden');
      assertError(await get(l, '/api/state', { host: `127.0.0.1:${FIRST_PORT}` }), 403, 'forbidden');
    } finally {
      await l.stop();
      await release(held.splice(0));
    }
  });

  test('a relaunched launcher waits for 47200 to come free', async (t) => {
    const blocker = await occupy(FIRST_PORT);
    if (!blocker) return t.skip(`port ${FIRST_PORT} is held by another program`);
    const freed = sleep(3000).then(() => release([blocker]));
    try {
      const l = await startLauncher({ env: { ZAVU_RELAUNCH: '1' } });
      try {
        assert.equal(l.port, FIRST_PORT);
      } finally {
        await l.stop();
      }
    } finally {
      await freed;
    }
  });

  test('a relaunched launcher scans on when 47200 stays taken', async (t) => {
    const blocker = await occupy(FIRST_PORT);
    if (!blocker) return t.skip(`port ${FIRST_PORT} is held by another program`);
    held.push(blocker);
    const l = await startLauncher({ env: { ZAVU_RELAUNCH: '1' } });
    try {
      // others may take ports during its ten seconds of waiting, so only the range is sure
      assert.ok(l.port > FIRST_PORT && l.port <= LAST_PORT, String(l.port));
    } finally {
      await l.stop();
      await release(held.splice(0));
    }
  });

  test('ends with status 1 and a message when every port is taken', async () => {
    // a port held by some other program is just as taken as one of ours
    for (let p = FIRST_PORT; p <= LAST_PORT; p++) held.push(await occupy(p));
    const dataDir = makeTempDir();
    const run = spawnLauncher({ env: { KELD_DATA_DIR: hostPath(dataDir) } });
    try {
      if (WINE && process.env.DISPLAY) {
        // with a display the message box waits for a click
        await sleep(15_000);
        assert.doesNotMatch(run.stdout, /launcher on/);
        return;
      }
      let timer;
      const code = await Promise.race([
        run.exited().then(() => run.proc.exitCode),
        new Promise((resolve) => { timer = setTimeout(() => resolve('still running'), WINE ? 90_000 : 20_000); }),
      ]);
      clearTimeout(timer);
      assert.equal(code, 1, `stderr=${run.stderr}`);
      assert.doesNotMatch(run.stdout, /launcher on/);
      if (!WINE) assert.ok(run.stderr.split(/\r?\n/).includes(`ZAVU: ${PORT_MESSAGE}`), `stderr=${JSON.stringify(run.stderr)}`);
    } finally {
      await run.kill();
      await release(held.splice(0));
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });
});
