// An update killed before each of its file-system calls in the install folder
// (creations, flushes, renames, removals), one kill per run: afterwards the
// local manifest names only files that are there with its content, and the
// state report a fresh launcher gives agrees with the files. Linux only: the
// calls are counted by an LD_PRELOAD shim.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, makeTempDir, getState, sleep, WINE } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { publish, update, sha256 } from './install_helpers.mjs';
import { buildShim, traceEnv, readTrace } from './fs_trace.mjs';

const OLD = {
  'Game.exe': 'MZ old',
  'same.pak': 'kept as it is',
  'change/a.pak': 'a old',
  'change/b.pak': 'b old',
  'gone.pak': 'swept',
  'gone/deep/x.pak': 'swept too',
};
const NEW = {
  'Game.exe': 'MZ new',
  'same.pak': 'kept as it is',
  'change/a.pak': 'a new',
  'change/b.pak': 'b new, longer',
  'added.pak': 'new file',
};

// What is wrong with the install folder: manifest entries that do not match the
// files, and a state report that claims what the files do not hold.
function falseClaims(installDir, state) {
  const wrong = [];
  const file = path.join(installDir, '.manifest.json');
  const manifest = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
  for (const f of manifest?.files ?? []) {
    const p = path.join(installDir, f.path);
    if (!fs.existsSync(p)) wrong.push(`manifest names missing ${f.path}`);
    else if (sha256(fs.readFileSync(p)) !== f.sha256) wrong.push(`manifest names other content of ${f.path}`);
  }
  if (state.localVersion !== (manifest?.version ?? '')) wrong.push(`report says ${state.localVersion}, manifest ${manifest?.version}`);
  if (state.installed && !fs.existsSync(path.join(installDir, 'Game.exe'))) wrong.push('report says installed without Game.exe');
  if (state.installed && !['old', 'new'].includes(state.localVersion)) wrong.push(`report names version ${state.localVersion}`);
  if (state.localVersion === 'new') {
    for (const [p, c] of Object.entries(NEW)) {
      const at = path.join(installDir, p);
      if (!fs.existsSync(at) || sha256(fs.readFileSync(at)) !== sha256(c)) wrong.push(`new release lacks ${p}`);
    }
  }
  return wrong;
}

describe('an update killed at each of its file-system calls', { skip: WINE && 'the shim preloads into Linux processes only' }, () => {
  let server, shim, template;
  before(async () => {
    server = await startDevServer();
    shim = buildShim();
    template = makeTempDir('zavu-killpoint-template-');
    const l = await startLauncher({ dataDir: template });
    await publish(server, 'old', OLD);
    assert.equal((await update(l)).progress.state, 'done');
    await l.stop();
    await publish(server, 'new', NEW);
  });
  after(async () => {
    await server?.stop();
    for (const d of [shim?.dir, template]) if (d) fs.rmSync(d, { recursive: true, force: true });
  });

  // One run from a copy of the old install; killAt 0 runs to the end.
  async function run(killAt) {
    const dataDir = makeTempDir('zavu-killpoint-');
    fs.cpSync(template, dataDir, { recursive: true });
    const installDir = path.join(dataDir, 'ZAVU', 'game');
    const log = path.join(dataDir, 'trace.log');
    const l = await startLauncher({ dataDir, env: traceEnv(shim, { traceDir: installDir, log, killAt }) });
    // Counted from here: what the start did is not part of the update.
    const before = readTrace(log).length;
    assert.equal(before, 0, 'the launcher start touched the install folder');
    // The run starts before the answer leaves, so an early kill may take the answer with it.
    const started = await fetch(`http://127.0.0.1:${l.port}/api/update`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}',
    }).then((r) => r.status, () => 'killed');
    assert.ok(started === 200 || (killAt && started === 'killed'), `update answered ${started}`);
    for (let i = 0; i < 600 && l.proc.exitCode === null && l.proc.signalCode === null; i++) {
      if (!killAt && (await getState(l)).state.progress.state !== 'downloading') break;
      await sleep(50);
    }
    await l.stop().catch(() => {});
    const trace = readTrace(log);
    const after = await startLauncher({ dataDir });
    const { state } = await getState(after);
    const wrong = falseClaims(installDir, state);
    await after.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
    return { trace, state, wrong };
  }

  test('the manifest and the state report are true at every kill point', async () => {
    const whole = await run(0);
    assert.deepEqual(whole.wrong, []);
    assert.equal(whole.state.localVersion, 'new');
    const calls = whole.trace.length;
    assert.ok(calls > 10, `only ${calls} calls traced`);
    const rows = [];
    for (let n = 1; n <= calls; n++) {
      const { trace, state, wrong } = await run(n);
      const at = trace.find((t) => t.n === n);
      const where = at ? `${at.call} ${at.paths.map((p) => path.basename(p)).join(' ')}` : '(not reached)';
      rows.push(`${String(n).padStart(3)}  ${where.padEnd(48)} installed=${state.installed} version=${state.localVersion || '-'}  ${wrong.length ? `FALSE: ${wrong.join('; ')}` : 'true'}`);
    }
    console.log(`kill before call n (${calls} calls in a whole update):\n${rows.join('\n')}`);
    const falseRows = rows.filter((r) => r.includes('FALSE'));
    assert.deepEqual(falseRows, [], `${falseRows.length} of ${calls} kill points left a false report`);
  });
});
