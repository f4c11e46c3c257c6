import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { publish, update, blobPath, bytes } from './install_helpers.mjs';

// Each fault bends every attempt for one file. Each launcher needs only its own
// file, so the five runs (25 s of pauses each) go side by side.
const failed = (p) => `ההורדה של ${p} נכשלה: `;
const CASES = [
  { name: 'status', fault: { status: 503 }, error: (p) => failed(p) + 'HTTP 503' },
  { name: 'extra', fault: { extra: true }, error: (p) => failed(p) + 'גודל קובץ שגוי' },
  { name: 'corrupt', fault: { corrupt: true }, error: (p) => failed(p) + 'בדיקת שלמות נכשלה' },
  { name: 'cut', fault: { cut: 5000 }, error: null },
  { name: 'drop', fault: { drop: true }, error: null },
];

describe('faults while downloading a file', () => {
  let server;
  const launchers = [];
  before(async () => { server = await startDevServer(); });
  after(() => teardown(...launchers.map((l) => () => l.stop()), () => server?.stop()));

  test('the old file stays, the error is reported, a later update recovers', async () => {
    const files = { 'Game.exe': 'MZ' };
    for (const c of CASES) files[`data/${c.name}.pak`] = bytes(c.name, 100_000);
    const release = await publish(server, '2', files);
    const local = JSON.stringify(release);

    const runs = await Promise.all(CASES.map(async (c) => {
      const target = `data/${c.name}.pak`;
      const l = await startLauncher();
      launchers.push(l);
      // Everything current except this case's file, which holds an older version.
      for (const [p, content] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(l.installDir, p)), { recursive: true });
        fs.writeFileSync(path.join(l.installDir, p), p === target ? 'old version' : content);
      }
      fs.writeFileSync(path.join(l.installDir, '.manifest.json'), local);
      await server.fault({ path: blobPath(release, target), ...c.fault });
      return { c, l, target, state: await update(l) };
    }));

    for (const { c, l, target, state } of runs) {
      assert.equal(state.progress.state, 'error', c.name);
      if (c.error) assert.equal(state.progress.error, c.error(target), c.name);
      else assert.ok(state.progress.error.startsWith(failed(target)) && state.progress.error.length > failed(target).length, `${c.name}: ${state.progress.error}`);
      assert.equal(fs.readFileSync(path.join(l.installDir, target), 'utf8'), 'old version', c.name);
    }
    const attempts = (await server.log()).filter((r) => r.path === blobPath(release, 'data/status.pak')).length;
    assert.equal(attempts, 5);

    await server.clearFaults();
    const recovered = await Promise.all(runs.map(async ({ l }) => update(l)));
    for (const [i, state] of recovered.entries()) {
      const { c, l, target } = runs[i];
      assert.equal(state.progress.state, 'done', `${c.name}: ${state.progress.error}`);
      assert.ok(fs.readFileSync(path.join(l.installDir, target)).equals(files[target]), c.name);
      assert.ok(!fs.existsSync(path.join(l.installDir, target + '.part')), `${c.name}: partial file swept`);
    }
  });
});
