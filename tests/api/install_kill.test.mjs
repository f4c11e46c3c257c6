import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, makeTempDir, sleep, WINE } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { publish, update, bytes, sha256, assertInstalled } from './install_helpers.mjs';

const FILES = 10;
const SIZE = 512 * 1024;
const ROUNDS = 3;

function release(tag) {
  const files = { 'Game.exe': `MZ ${tag}` };
  for (let i = 0; i < FILES; i++) files[`data/part${i}.pak`] = bytes(`${tag}-${i}`, SIZE + i);
  return files;
}

// Hashes of the entries the placement record names (whole lines only).
function placedHashes(dir) {
  let text = '';
  try { text = fs.readFileSync(path.join(dir, '.manifest.placed'), 'utf8'); } catch { return new Set(); }
  const out = new Set();
  for (const line of text.split('\n').slice(0, -1)) {
    try { out.add(JSON.parse(line)[2]); } catch { /* a line cut short */ }
  }
  return out;
}

describe('launcher killed during a download', () => {
  let server;
  before(async () => { server = await startDevServer(); });
  after(() => server?.stop());

  test('every real file name always holds an old or a verified new version, and a restart completes', async () => {
    for (let round = 0; round < ROUNDS; round++) {
      const dataDir = makeTempDir('zavu-kill-');
      const oldFiles = release(`old${round}`);
      const newFiles = release(`new${round}`);
      const allowed = {};
      for (const [p, c] of Object.entries(oldFiles)) allowed[p] = new Set([sha256(c)]);
      for (const [p, c] of Object.entries(newFiles)) allowed[p].add(sha256(c));

      let l = await startLauncher({ dataDir });
      await publish(server, `old${round}`, oldFiles);
      assert.equal((await update(l)).progress.state, 'done');

      const m = await publish(server, `new${round}`, newFiles);
      // Slow blobs keep the download going long enough to be cut at any point.
      for (const f of m.files) await server.fault({ path: `/game/blob/${f.sha256}`, delayMs: WINE ? 150 : 60, times: 1 });

      let watching = true;
      const bad = [];
      const watcher = (async () => {
        while (watching) {
          for (const p of Object.keys(allowed)) {
            let content;
            try { content = fs.readFileSync(path.join(l.installDir, p)); } catch { continue; }
            if (!allowed[p].has(sha256(content))) bad.push(p);
          }
          await sleep(5);
        }
      })();

      await fetch(`http://127.0.0.1:${l.port}/api/update`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
      await sleep(50 + Math.random() * (WINE ? 1500 : 700));
      await l.proc.kill('SIGKILL');
      await l.stop().catch(() => {});
      // What the killed run recorded as placed is not fetched again.
      const placed = placedHashes(l.installDir);

      l = await startLauncher({ dataDir });
      await server.clearFaults();
      const from = server.dev.log.length;
      const state = await update(l);
      const again = server.dev.log.slice(from).filter((e) => placed.has(e.path.replace('/game/blob/', '')));
      assert.deepEqual(again, [], 'placed files fetched again');
      watching = false;
      await watcher;
      await l.stop();
      assert.equal(state.progress.state, 'done', state.progress.error);
      assert.deepEqual(bad, [], 'a file under its real name had foreign content');
      assertInstalled(l.installDir, newFiles);
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });
});
