// Run with: node --test --test-concurrency=1 tests/api/
// The launcher only ever binds 127.0.0.1:47200..47219, so launchers of two test
// files must never run at the same time.
//
// ZAVU_LAUNCHER picks the binary (default build/dev/zavu-launcher); a path ending
// in ".exe" runs under Wine with WINEPREFIX (default build/wine-prefix).

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BINARY = path.resolve(REPO, process.env.ZAVU_LAUNCHER || 'build/dev/zavu-launcher');
export const WINE = BINARY.toLowerCase().endsWith('.exe');
export const EXPECTED_OS = WINE ? 'windows' : 'linux';
export const FIRST_PORT = 47200;
export const LAST_PORT = 47219;
export const VERSION = '3.5.5';
// Dev builds talk to the devserver; other builds can say what they were configured with.
export const WORKER = process.env.ZAVU_SERVER_URL || 'http://127.0.0.1:47300';
export const PORT_MESSAGE = "לא הצלחתי לפתוח פורט מקומי ללאנצ'ר";

// Wine's first start in a fresh prefix is slow.
const START_TIMEOUT_MS = WINE ? 90_000 : 20_000;

const WINEPREFIX = process.env.WINEPREFIX || path.join(REPO, 'build', 'wine-prefix');

export function wineEnv() {
  return {
    WINEPREFIX,
    // WINEDEBUG=+seh,+tid (say) in the tests' environment shows where a crash happened.
    WINEDEBUG: process.env.WINEDEBUG || '-all',
    // keeps wineboot from offering to install Mono and Gecko
    WINEDLLOVERRIDES: 'mscoree=;mshtml=',
  };
}

let prefixReady = false;
export function ensureWinePrefix() {
  if (prefixReady) return;
  if (!fs.existsSync(path.join(WINEPREFIX, 'system.reg'))) {
    fs.mkdirSync(path.dirname(WINEPREFIX), { recursive: true });
    const r = spawnSync('wine', ['wineboot', '--init'], {
      env: { ...process.env, ...wineEnv() },
      stdio: 'ignore',
      timeout: 300_000,
    });
    if (r.status !== 0) throw new Error(`wineboot --init failed: ${r.error ?? r.status}`);
  }
  prefixReady = true;
}

// The Windows build must be given Windows paths; Wine maps Z: to "/".
export function hostPath(unixPath) {
  return WINE ? 'Z:' + unixPath.replaceAll('/', '\\') : unixPath;
}

export function unixPathOf(windowsPath) {
  const r = spawnSync('winepath', ['-u', windowsPath], { env: { ...process.env, ...wineEnv() }, encoding: 'utf8' });
  return r.stdout.trim();
}

// installDir in the state report is the native path; under Wine only its tail is predictable.
export function assertInstallDir(reported, unixDir) {
  if (!WINE) {
    assert.equal(reported, unixDir);
    return;
  }
  const norm = (p) => p.replaceAll('/', '\\').toLowerCase();
  const tail = norm(path.basename(path.dirname(path.dirname(unixDir)))) + '\\zavu\\game';
  assert.ok(/^[a-z]:\\/i.test(reported), `not a Windows path: ${reported}`);
  assert.ok(norm(reported).endsWith('\\' + tail), `${reported} does not end with ${tail}`);
}

export function makeTempDir(name = 'zavu-api-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), name));
}

const running = new Set();
process.on('exit', () => {
  for (const child of running) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
  }
});

function killGroup(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch {}
  try { child.kill('SIGKILL'); } catch {}
}

function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

// Spawns the binary; the caller decides what to wait for. `wrap` is a command
// that runs it as its last arguments (a private mount namespace, say).
export function spawnLauncher({ env = {}, cwd, wrap = [] } = {}) {
  if (!fs.existsSync(BINARY)) throw new Error(`launcher binary not found: ${BINARY}`);
  const base = { ...process.env };
  delete base.ZAVU_RELAUNCH;
  const fullEnv = { ...base, KELD_NO_BROWSER: '1', ...env };
  let cmd = BINARY;
  let args = [];
  if (WINE) {
    ensureWinePrefix();
    Object.assign(fullEnv, wineEnv());
    cmd = 'wine';
    args = [BINARY];
  }
  if (wrap.length > 0) {
    args = [...wrap.slice(1), cmd, ...args];
    cmd = wrap[0];
  }
  // own process group so that stop() also takes whatever Wine forks
  const child = spawn(cmd, args, { env: fullEnv, cwd: cwd ?? os.tmpdir(), detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  child.once('exit', () => running.delete(child));
  const out = { stdout: '', stderr: '' };
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (d) => { out.stdout += d; });
  child.stderr.on('data', (d) => { out.stderr += d; });
  return {
    proc: child,
    get stdout() { return out.stdout; },
    get stderr() { return out.stderr; },
    exited: () => exited(child),
    kill: async () => {
      killGroup(child);
      await exited(child);
      // Programs it started (the file manager, the game) may outlive it and hold
      // its output pipes open; they must not keep the test process alive.
      child.stdout.destroy();
      child.stderr.destroy();
      child.unref();
    },
  };
}

function waitForLine(run) {
  return new Promise((resolve, reject) => {
    const re = /^launcher on (http:\/\/127\.0\.0\.1:(\d+)\/)\r?$/m;
    const timer = setTimeout(() => finish(new Error(`no "launcher on" line within ${START_TIMEOUT_MS} ms; stdout=${JSON.stringify(run.stdout)} stderr=${JSON.stringify(run.stderr)}`)), START_TIMEOUT_MS);
    const check = () => {
      const m = re.exec(run.stdout);
      if (m) finish(null, { url: m[1], port: Number(m[2]) });
    };
    const onExit = (code, signal) => finish(new Error(`launcher exited (${code ?? signal}) before its line; stdout=${JSON.stringify(run.stdout)} stderr=${JSON.stringify(run.stderr)}`));
    function finish(err, value) {
      clearTimeout(timer);
      run.proc.stdout.off('data', check);
      run.proc.off('exit', onExit);
      if (err) reject(err); else resolve(value);
    }
    run.proc.stdout.on('data', check);
    run.proc.once('exit', onExit);
    check();
  });
}

// Launchers from startLauncher that have not been stopped, by port. A request
// to one that has died fails with how it ended and what it wrote last.
const watched = new Map();
// Errors a launcher's connections show when its process goes away.
const GONE = new Set(['ECONNRESET', 'ECONNREFUSED', 'EPIPE']);
const GONE_GRACE_MS = 2_000;

function lastLines(text, count = 40) {
  const lines = text.trimEnd().split('\n');
  return lines.slice(-count).join('\n');
}

function deathError(run, port) {
  const how = run.proc.signalCode ? `signal ${run.proc.signalCode}` : `exit code ${run.proc.exitCode}`;
  return new Error(`launcher on port ${port} exited unexpectedly (${how})\n` +
    `--- its last stderr:\n${lastLines(run.stderr)}\n--- its last stdout:\n${lastLines(run.stdout)}`);
}

// Fails the requests in flight as soon as the launcher ends unless stop() ended it.
function watch(run, port) {
  const entry = { run, port, requests: new Set(), death: null };
  watched.set(port, entry);
  run.proc.once('exit', () => {
    if (watched.get(port) !== entry) return;
    entry.death = deathError(run, port);
    for (const req of entry.requests) req.destroy(entry.death);
  });
  return entry;
}

function track(port, req) {
  const entry = watched.get(port);
  if (!entry) return;
  entry.requests.add(req);
  req.once('close', () => entry.requests.delete(req));
}

// The error to report for a failed exchange with a launcher: its death when
// it died. The socket closes before the exit shows, so a lost connection waits
// a moment for it.
async function explained(port, error) {
  const entry = watched.get(port);
  if (!entry) return error;
  if (!entry.death && (GONE.has(error.code) || error.message === 'socket hang up')) {
    await Promise.race([exited(entry.run.proc), sleep(GONE_GRACE_MS)]);
  }
  return entry.death ?? error;
}

// Starts a launcher on a fresh data directory (or the one given) and waits for its line.
// stop() kills it, waits until its port is free again and removes the temp directory.
export async function startLauncher({ dataDir, env = {}, cwd, cleanup = [], wrap } = {}) {
  const ownDir = dataDir ? null : makeTempDir();
  const root = dataDir ?? ownDir;
  const run = spawnLauncher({ env: { KELD_DATA_DIR: hostPath(root), ...env }, cwd, wrap });
  let line;
  try {
    line = await waitForLine(run);
  } catch (e) {
    await run.kill();
    if (ownDir) fs.rmSync(ownDir, { recursive: true, force: true });
    throw e;
  }
  const entry = watch(run, line.port);
  let stopped = false;
  const l = {
    ...line,
    dataDir: root,
    installDir: path.join(root, 'ZAVU', 'game'),
    proc: run.proc,
    get stdout() { return run.stdout; },
    get stderr() { return run.stderr; },
    async stop() {
      if (stopped) return;
      stopped = true;
      const died = run.proc.exitCode !== null || run.proc.signalCode !== null;
      if (watched.get(line.port) === entry) watched.delete(line.port);
      await run.kill();
      await waitPortFree(line.port);
      if (ownDir) fs.rmSync(ownDir, { recursive: true, force: true });
      for (const p of cleanup) fs.rmSync(p, { recursive: true, force: true });
      // a crash (or a sanitizer report) during the tests must not pass unnoticed
      if (died) throw new Error(`launcher died during the tests (${run.proc.exitCode ?? run.proc.signalCode}); stderr=${run.stderr}`);
    },
  };
  return l;
}

// Runs every clean-up step even when an earlier one fails, then throws the first
// failure: a launcher that died must not leave the devserver listening, which
// would keep the test process, and with it the whole suite, waiting.
export async function teardown(...steps) {
  let first;
  for (const step of steps) {
    try {
      await step();
    } catch (e) {
      first ??= e;
    }
  }
  if (first) throw first;
}

export function canConnect(port, host = '127.0.0.1') {
  return new Promise((resolve) => {
    const s = net.connect({ port, host });
    s.once('connect', () => { s.destroy(); resolve(true); });
    s.once('error', () => resolve(false));
  });
}

async function waitPortFree(port) {
  for (let i = 0; i < 100 && (await canConnect(port)); i++) await sleep(100);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Listens on 127.0.0.1:port; resolves to the server, or null when the port is already taken.
export function occupy(port) {
  return new Promise((resolve, reject) => {
    const srv = net.createServer((s) => s.destroy());
    srv.once('error', (e) => (e.code === 'EADDRINUSE' ? resolve(null) : reject(e)));
    srv.listen({ host: '127.0.0.1', port, exclusive: true }, () => resolve(srv));
  });
}

export function release(servers) {
  return Promise.all(servers.filter(Boolean).map((s) => new Promise((r) => s.close(() => r()))));
}

// One HTTP exchange on a fresh connection. Host defaults to what a browser would send;
// pass headers.host to replace it or noHost to leave it out. Array values repeat a header.
export function request(port, { method = 'GET', path: target = '/', headers = {}, body, noHost = false } = {}) {
  const hdrs = { ...headers };
  const named = Object.keys(hdrs).map((k) => k.toLowerCase());
  if (!noHost && !named.includes('host')) hdrs.Host = `127.0.0.1:${port}`;
  if (body !== undefined && !named.includes('content-length')) hdrs['Content-Length'] = Buffer.byteLength(body);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: target, headers: hdrs, agent: false, setHost: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const buf = Buffer.concat(chunks);
        resolve({ status: res.statusCode, headers: res.headers, body: buf, text: buf.toString('utf8') });
      });
      res.on('error', (e) => explained(port, e).then(reject));
    });
    track(port, req);
    req.setTimeout(15_000, () => req.destroy(new Error(`${method} ${target}: no answer in 15 s`)));
    req.on('error', (e) => explained(port, e).then(reject));
    req.end(body);
  });
}

export const get = (l, target, headers = {}) => request(l.port, { path: target, headers });

export const post = (l, target, body = '{}', headers = {}) =>
  request(l.port, { method: 'POST', path: target, body, headers: { 'Content-Type': 'application/json', ...headers } });

// Writes the bytes as they are and collects everything until the server closes.
export function raw(port, bytes, { timeoutMs = 15_000 } = {}) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const s = net.connect({ port, host: '127.0.0.1' }, () => s.write(bytes));
    const timer = setTimeout(() => { s.destroy(); reject(new Error('connection still open')); }, timeoutMs);
    s.on('data', (c) => chunks.push(c));
    let failed = false;
    track(port, s);
    s.on('error', (e) => { failed = true; clearTimeout(timer); explained(port, e).then(reject); });
    s.on('close', () => {
      clearTimeout(timer);
      if (failed) return;
      const answer = Buffer.concat(chunks);
      if (answer.length > 0) return resolve(answer);
      silentClose(port).then((death) => (death ? reject(death) : resolve(answer)));
    });
  });
}

// A connection closed without a word. Under Wine the Wine server holds the
// sockets of a killed launcher and closes them in order, so its death can
// reach the client as a clean close before the exit shows: wait for it.
async function silentClose(port) {
  const entry = watched.get(port);
  if (!entry) return null;
  if (!entry.death) await Promise.race([exited(entry.run.proc), sleep(GONE_GRACE_MS)]);
  return entry.death;
}

export function assertError(res, status, message) {
  assert.equal(res.status, status, `status for ${JSON.stringify(res.text)}`);
  assert.equal(res.headers['content-type'], 'text/plain; charset=utf-8');
  assert.equal(res.headers['x-content-type-options'], 'nosniff');
  assert.equal(res.text, message + '\n');
}

export async function getState(l) {
  const res = await get(l, '/api/state');
  assert.equal(res.status, 200, res.text);
  assert.equal(res.headers['content-type'], 'application/json');
  return { res, state: JSON.parse(res.text) };
}

// Leaves the install directory empty and puts the given entries in it:
// a string is file content, a Buffer raw bytes, null an empty directory.
export function setInstallDir(dir, entries) {
  for (const name of fs.readdirSync(dir)) fs.rmSync(path.join(dir, name), { recursive: true, force: true });
  for (const [name, content] of Object.entries(entries)) {
    if (content === null) fs.mkdirSync(path.join(dir, name));
    else fs.writeFileSync(path.join(dir, name), content);
  }
}
