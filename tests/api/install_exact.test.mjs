import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, makeTempDir, post, sleep, getState, WINE } from './launcher.mjs';
import { publish, update, blobPath, assertInstalled, listFiles } from './install_helpers.mjs';
import { startDevServer } from './devserver.mjs';

async function checkState(l) {
  const res = await post(l, '/api/check');
  assert.equal(res.status, 200, res.text);
  return JSON.parse(res.text);
}

// Files of `files` whose content on disk differs from it.
function wrongFiles(dir, files) {
  const got = listFiles(dir);
  return Object.entries(files).filter(([p, c]) => !got[p] || !got[p].equals(Buffer.from(c))).map(([p]) => p);
}

// Back on release `files` after whatever the last run left: the check lists at
// least every file that is not that release's, and an update ends exact.
async function assertRepairs(l, server, version, files, context) {
  await publish(server, version, files);
  const wrong = wrongFiles(l.installDir, files);
  const checked = await checkState(l);
  assert.ok(checked.progress.needFiles >= wrong.length, `${context}: ${checked.progress.needFiles} needed, ${wrong.length} wrong (${wrong.join(', ')})`);
  const state = await update(l);
  assert.equal(state.progress.state, 'done', `${context}: ${state.progress.error}`);
  assert.equal(state.localVersion, version, context);
  assertInstalled(l.installDir, files);
  assert.equal((await checkState(l)).progress.needFiles, 0, context);
}

describe('an install the check describes exactly', () => {
  let server;
  before(async () => { server = await startDevServer(); });
  after(() => server?.stop());

  test('A, a failed update to B, then A again: every file B replaced is repaired', async () => {
    const a = { 'Game.exe': 'MZ release A', 'data/one.pak': 'one of A', 'data/same.pak': 'in both', 'data/two.pak': 'two of A' };
    const b = { 'Game.exe': 'MZ release B', 'data/one.pak': 'one of B', 'data/same.pak': 'in both', 'data/two.pak': 'two of B!' };
    const l = await startLauncher();
    try {
      await publish(server, 'A', a);
      assert.equal((await update(l)).progress.state, 'done');
      const mb = await publish(server, 'B', b);
      // The last file fails every attempt, after the others have been verified.
      await server.fault({ path: blobPath(mb, 'data/two.pak'), status: 503, times: 5 });
      const failed = await update(l);
      assert.equal(failed.progress.state, 'error');
      await server.clearFaults();
      assert.ok(wrongFiles(l.installDir, a).includes('Game.exe'), 'the failed run placed Game.exe');
      await assertRepairs(l, server, 'A', a, 'A after a failed B');
    } finally {
      await l.stop();
    }
  });

  test('a kill at each step of a small update, then either release ends exact', async () => {
    // More than one batch of placements, so files are already placed when later ones are fetched.
    const N = 70;
    const release = (tag) => {
      const files = { 'Game.exe': `MZ ${tag}` };
      for (let i = 0; i < N; i++) files[`data/f${String(i).padStart(3, '0')}.pak`] = `${tag} ${i}`;
      files['data/keep.pak'] = 'unchanged';
      return files;
    };
    const a = release('A');
    // Same sizes: only the local manifest can tell the two releases' files apart.
    const b = release('B');
    const steps = WINE ? [0, 40, 66, N] : [0, 1, 30, 63, 64, 65, 66, N];
    const dataDir = makeTempDir('zavu-exact-');
    try {
      for (const step of steps) {
        let l = await startLauncher({ dataDir });
        await publish(server, 'A', a);
        if (wrongFiles(l.installDir, a).length > 0) assert.equal((await update(l)).progress.state, 'done');
        const mb = await publish(server, 'B', b);
        const order = mb.files.map((f) => f.path).filter((p) => a[p] !== b[p]);
        const held = order[step];
        if (held) await server.fault({ path: blobPath(mb, held), delayMs: 30_000, times: 1 });
        await post(l, '/api/update');
        // Killed while `held` is requested, or at a random moment of the placing at the end.
        for (const deadline = Date.now() + 60_000; ;) {
          const { state } = await getState(l);
          if ((held && state.progress.file === held) || (!held && state.progress.file)) break;
          if (state.progress.state !== 'downloading') break;
          assert.ok(Date.now() < deadline, `step ${step}: ${JSON.stringify(state.progress)}`);
          await sleep(held ? 20 : 1);
        }
        await sleep(held ? 100 : Math.random() * 20);
        l.proc.kill('SIGKILL');
        await l.stop().catch(() => {});
        await server.clearFaults();

        l = await startLauncher({ dataDir });
        try {
          await assertRepairs(l, server, 'A', a, `back to A after a kill at step ${step}`);
        } finally {
          await l.stop();
        }
      }
    } finally {
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });

  test('a release naming both x and x.part installs both exactly', async () => {
    const cases = [
      { 'x': 'AAAA', 'x.part': 'BBBB' },
      { 'x': 'short', 'x.part': 'a longer content' },
      { 'd/x': 'file', 'd/x.part': 'partial-looking', 'd/x.part.part': 'and another' },
      { 'd/x': 'file', 'd/x.part/y': 'a folder of that name' },
    ];
    const l = await startLauncher();
    try {
      for (const files of cases) {
        // Each on a fresh install: a file that becomes a folder is another matter.
        assert.equal((await post(l, '/api/uninstall')).status, 200);
        const all = { 'Game.exe': 'MZ', ...files };
        await publish(server, Object.keys(files).join('+'), all);
        const state = await update(l);
        assert.equal(state.progress.state, 'done', state.progress.error);
        assertInstalled(l.installDir, all);
        assert.equal((await checkState(l)).progress.needFiles, 0, Object.keys(files).join(', '));
      }
    } finally {
      await l.stop();
    }
  });

  test('game files and folders are never writable by others, whatever the umask', { skip: WINE && 'Windows inherits the folder\'s rights' }, async () => {
    const old = process.umask(0);
    let l;
    try {
      l = await startLauncher();
    } finally {
      process.umask(old);
    }
    try {
      await publish(server, 'modes', { 'Game.exe': 'MZ', 'data/deep/file.pak': 'content', 'readme.txt': 'hi' });
      // A partial file left behind with loose rights must not pass them on.
      fs.writeFileSync(path.join(l.installDir, 'readme.txt.part'), 'left over', { mode: 0o666 });
      fs.chmodSync(path.join(l.installDir, 'readme.txt.part'), 0o666);
      const state = await update(l);
      assert.equal(state.progress.state, 'done', state.progress.error);
      const mode = (p) => fs.statSync(path.join(l.installDir, p)).mode & 0o777;
      const expected = { 'Game.exe': 0o755, 'readme.txt': 0o644, 'data/deep/file.pak': 0o644, 'data/deep': 0o755, '.manifest.json': 0o644 };
      for (const [p, m] of Object.entries(expected)) assert.equal(mode(p).toString(8), m.toString(8), p);
    } finally {
      await l.stop();
    }
  });
});
