// Self-update end to end: a launcher copied into a folder of its own learns of
// a 3.6.0 release from the devserver, refuses to start the game, replaces its
// executable from the package and hands port 47200 over to the new process.
//
// The newer launcher is ZAVU_NEXT_LAUNCHER, else the "-next" build beside the
// launcher under test (zavu-launcher-next, or ZAVU-next.exe for Wine).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  BINARY, REPO, WINE, FIRST_PORT, VERSION, request, assertError, canConnect, makeTempDir, hostPath, sleep,
  startLauncher, post,
} from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { storeLauncherPackage } from '../../tools/devserver/modules/launcher.mjs';

const NEXT = path.resolve(
  REPO,
  process.env.ZAVU_NEXT_LAUNCHER || path.join(path.dirname(BINARY), WINE ? 'ZAVU-next.exe' : 'zavu-launcher-next'),
);
const EXE_NAME = WINE ? 'ZAVU.exe' : 'zavu-launcher';
const HANDOVER_MS = WINE ? 90_000 : 20_000;
const sha256 = (buf) => crypto.createHash('sha256').update(buf).digest('hex');

// --- a ZIP writer, enough for packages -------------------------------------------
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  if (zlib.crc32) return zlib.crc32(buf);
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data, deflate = true } of entries) {
    const body = deflate ? zlib.deflateRawSync(data, { level: 1 }) : data;
    const nameBuf = Buffer.from(name, 'utf8');
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(deflate ? 8 : 0, 8);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(body.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBuf.length, 26);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(deflate ? 8 : 0, 10);
    dir.writeUInt32LE(crc32(data), 16);
    dir.writeUInt32LE(body.length, 20);
    dir.writeUInt32LE(data.length, 24);
    dir.writeUInt16LE(nameBuf.length, 28);
    dir.writeUInt32LE(offset, 42);
    locals.push(head, nameBuf, body);
    centrals.push(dir, nameBuf);
    offset += head.length + nameBuf.length + body.length;
  }
  const central = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(central.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, central, end]);
}

// --- a launcher run from a folder of its own ---------------------------------------
const WINEPREFIX = process.env.WINEPREFIX || path.join(REPO, 'build', 'wine-prefix');
const wineEnv = { WINEPREFIX, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree=;mshtml=' };

function ensureWinePrefix() {
  if (!WINE || fs.existsSync(path.join(WINEPREFIX, 'system.reg'))) return;
  spawnSync('wine', ['wineboot', '--init'], { env: { ...process.env, ...wineEnv }, stdio: 'ignore', timeout: 300_000 });
}

async function waitFor(what, fn, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const v = await fn().catch(() => undefined);
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// Processes whose command line names the folder: the launcher, and under Wine
// also the one it relaunched, which leaves the process group.
function processesIn(folder) {
  const tag = path.basename(folder);
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(tag)) pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

async function startOnce(binary) {
  const folder = makeTempDir('zavu-selfupdate-');
  const exe = path.join(folder, EXE_NAME);
  fs.copyFileSync(binary, exe);
  fs.chmodSync(exe, 0o755);
  fs.mkdirSync(path.join(folder, 'data'));
  const env = { ...process.env, KELD_NO_BROWSER: '1', KELD_DATA_DIR: hostPath(path.join(folder, 'data')) };
  delete env.ZAVU_RELAUNCH;
  const [cmd, args] = WINE ? ['wine', [exe]] : [exe, []];
  const proc = spawn(cmd, args, { env: { ...env, ...(WINE ? wineEnv : {}) }, cwd: os.tmpdir(), detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  const exit = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  const l = {
    folder, exe, proc, exit, port: 0,
    get output() { return out; },
    beside: (suffix) => exe + suffix,
    async stop() {
      try { process.kill(-proc.pid, 'SIGKILL'); } catch {}
      for (const pid of processesIn(folder)) try { process.kill(pid, 'SIGKILL'); } catch {}
      await waitFor(`port ${FIRST_PORT} to close`, async () => !(await canConnect(FIRST_PORT)), 20_000).catch(() => {});
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
  try {
    const m = await waitFor('the launcher line', async () => /^launcher on http:\/\/127\.0\.0\.1:(\d+)\//m.exec(out), WINE ? 90_000 : 20_000);
    l.port = Number(m[1]);
  } catch (e) {
    await l.stop();
    throw e;
  }
  return l;
}

// Copies `binary` to <folder>/<EXE_NAME> and starts it there on port 47200,
// which other test runs may hold for a while.
async function startCopied(binary) {
  ensureWinePrefix();
  for (let attempt = 0; attempt < 20; attempt++) {
    await waitFor(`port ${FIRST_PORT} to be free`, async () => !(await canConnect(FIRST_PORT)), 120_000);
    const l = await startOnce(binary);
    if (l.port === FIRST_PORT) return l;
    await l.stop();
  }
  throw new Error(`never got port ${FIRST_PORT}`);
}

const call = (endpoint, body = '{}') =>
  request(FIRST_PORT, { method: 'POST', path: endpoint, body, headers: { 'Content-Type': 'application/json' } });

async function state() {
  const res = await request(FIRST_PORT, { path: '/api/state' });
  assert.equal(res.status, 200);
  return JSON.parse(res.text);
}

describe('launcher self-update', () => {
  let server;
  let original;
  before(async () => {
    server = await startDevServer();
    original = fs.readFileSync(BINARY);
  });
  after(async () => server?.stop());

  test('the release check stores what it fetched, and play follows it', async () => {
    await server.reset();
    const launcher = server.dev.state.launcher;
    const digest = 'ab'.repeat(32);
    const l = await startLauncher();
    const check = async () => {
      const res = await post(l, '/api/launcher-check');
      assert.equal(res.status, 200);
      return res.text;
    };
    const playStatus = async () => (await post(l, '/api/play', JSON.stringify({ token: 't' }))).status;
    try {
      // Nothing fetched at start-up: the launcher counts as up to date.
      assert.equal(await check(), JSON.stringify({ available: false, current: VERSION }) + '\n');
      assert.notEqual(await playStatus(), 426);
      launcher.release = { version: '3.6.0', zipSha256: digest, exeSha256: digest, notes: '<b>' };
      assert.equal(await check(), '{"available":true,"current":"' + VERSION + '","latest":"3.6.0","notes":"\\u003cb\\u003e"}\n');
      assert.equal(await playStatus(), 426);
      // An unreadable record changes nothing that was stored.
      for (const bad of [{ version: '3.5.5', zipSha256: digest.slice(1), exeSha256: digest }, { version: 355 }]) {
        launcher.release = bad;
        assert.equal(await check(), JSON.stringify({ available: false, current: VERSION }) + '\n');
        assert.equal(await playStatus(), 426);
      }
      await server.fault({ path: '/launcher/version.json', status: 503, times: 1 });
      assert.equal(await check(), JSON.stringify({ available: false, current: VERSION }) + '\n');
      assert.equal(await playStatus(), 426);
      // A record that is not newer lets the game start again.
      launcher.release = { version: '3.5.5', zipSha256: digest, exeSha256: digest };
      assert.equal(await check(), JSON.stringify({ available: false, current: VERSION, latest: '3.5.5', notes: '' }) + '\n');
      assert.notEqual(await playStatus(), 426);
      const asked = (await server.log()).filter((r) => r.path.startsWith('/launcher/version.json'));
      assert.ok(asked.length >= 5);
      for (const r of asked) assert.match(r.path, /^\/launcher\/version\.json\?t=\d{10,}$/);
    } finally {
      await l.stop();
    }
  });

  test('an outdated launcher refuses play, replaces itself and hands 47200 to the new one', { skip: !fs.existsSync(NEXT) && `no newer launcher at ${NEXT}` }, async () => {
    await server.reset();
    const next = fs.readFileSync(NEXT);
    const pkg = zip([
      { name: 'readme.txt', data: Buffer.from('ZAVU 3.6.0') },
      { name: 'Bin\\zavu.EXE', data: next },
    ]);
    const release = storeLauncherPackage(server.dev.state, pkg, { version: '3.6.0', notes: 'new' });
    // Digests in upper case are as good.
    release.zipSha256 = release.zipSha256.toUpperCase();
    release.exeSha256 = release.exeSha256.toUpperCase();

    const l = await startCopied(BINARY);
    try {
      // The start-up fetch alone is enough to refuse play.
      const play = () => call('/api/play', JSON.stringify({ token: 'dev-player-noa' }));
      await waitFor('the start-up fetch', async () => (await play()).status === 426, 10_000);
      assertError(await play(), 426, 'חובה לעדכן את הלאנצ\'ר לפני שמשחקים');
      const check = await call('/api/launcher-check');
      assert.equal(check.status, 200);
      assert.equal(check.text, JSON.stringify({ available: true, current: VERSION, latest: '3.6.0', notes: 'new' }) + '\n');

      const res = await call('/api/self-update');
      assert.equal(res.status, 200, res.text);
      assert.equal(res.text, JSON.stringify({ ok: true, version: '3.6.0' }) + '\n');
      assert.ok(fs.readFileSync(l.exe).equals(next), 'the new executable is in place');

      assert.deepEqual(await l.exit, { code: 0, signal: null });
      const now = await waitFor('the new launcher on 47200', async () => {
        const s = await state();
        return s.launcherVersion === '3.6.0' && s;
      }, HANDOVER_MS).catch((e) => assert.fail(`${e.message}; output: ${l.output}`));
      assert.equal(now.port, FIRST_PORT);
      await waitFor('EXE.old to go', async () => !fs.existsSync(l.beside('.old')), 15_000);
      assert.equal(fs.existsSync(l.beside('.new')), false);
      assert.equal(fs.existsSync(l.beside('.failed')), false);
    } finally {
      await l.stop();
    }
  });

  test('failed updates answer with their reason and leave the launcher serving', async () => {
    await server.reset();
    const launcher = server.dev.state.launcher;
    const exe = Buffer.from('#!/bin/sh\nexit 0\n');
    const good = zip([{ name: 'ZAVU.exe', data: exe }]);
    const digests = { zipSha256: sha256(good), exeSha256: sha256(exe) };
    const l = await startCopied(BINARY);
    const cases = [
      ['no release', () => { launcher.release = null; }, 'לא הצלחתי לבדוק עדכון: HTTP 404'],
      ['short digest', () => { launcher.release = { version: '3.6.0', ...digests, zipSha256: 'ab' }; },
        'לא הצלחתי לבדוק עדכון: bad launcher release info'],
      ['not newer', () => { launcher.release = { version: 'v3.5.5', ...digests }; }, 'הלאנצ\'ר כבר מעודכן'],
      ['no package', () => { launcher.release = { version: '3.6.0', ...digests }; }, 'הורדת העדכון נכשלה: HTTP 404'],
      ['wrong package digest', () => {
        launcher.packages.set('3.6.0', good);
        launcher.release = { version: '3.6.0', ...digests, zipSha256: sha256('other') };
      }, 'הורדת העדכון נכשלה: החתימה של קובץ ה-zip לא תואמת'],
      ['package without ZAVU.exe', () => {
        const pkg = zip([{ name: 'ZAVU.exe.txt', data: exe }, { name: 'bin/', data: Buffer.alloc(0), deflate: false }]);
        launcher.packages.set('3.6.0', pkg);
        launcher.release = { version: '3.6.0', zipSha256: sha256(pkg), exeSha256: digests.exeSha256 };
      }, 'הורדת העדכון נכשלה: ZAVU.exe לא נמצא בקובץ העדכון'],
      ['wrong executable digest', () => {
        launcher.packages.set('3.6.0', good);
        launcher.release = { version: '3.6.0', ...digests, exeSha256: sha256('other') };
      }, 'הורדת העדכון נכשלה: החתימה של ZAVU.exe לא תואמת'],
    ];
    try {
      for (const [name, arrange, message] of cases) {
        arrange();
        const res = await call('/api/self-update');
        assertError(res, 500, message);
        assert.ok(fs.readFileSync(l.exe).equals(original), `${name}: the executable is unchanged`);
        for (const suffix of ['.new', '.old']) assert.equal(fs.existsSync(l.beside(suffix)), false, `${name}: ${suffix}`);
        assert.equal((await state()).launcherVersion, VERSION, name);
      }

      // The running file cannot be moved aside: a folder stands where EXE.old goes.
      launcher.packages.set('3.6.0', good);
      launcher.release = { version: '3.6.0', ...digests };
      fs.mkdirSync(path.join(l.beside('.old'), 'in-the-way'), { recursive: true });
      const res = await call('/api/self-update');
      assert.equal(res.status, 500);
      assert.ok(res.text.startsWith('לא הצלחתי להחליף את הקובץ (נסה להפעיל מתיקייה אחרת): '), res.text);
      assert.ok(fs.readFileSync(l.exe).equals(original));
      assert.equal(fs.existsSync(l.beside('.new')), false, 'the download is removed');
      fs.rmSync(l.beside('.old'), { recursive: true });

      // Single flight: while one update waits for its download, another is refused.
      launcher.packages.set('3.6.0', zip([{ name: 'other.txt', data: exe }]));
      await server.fault({ path: '/download', delayMs: 1500, times: 1 });
      const [a, b] = await Promise.all([call('/api/self-update'), sleep(500).then(() => call('/api/self-update'))]);
      assertError(b, 409, 'העדכון כבר רץ');
      assertError(a, 500, 'הורדת העדכון נכשלה: החתימה של קובץ ה-zip לא תואמת');
      // and the flag is clear again afterwards
      assertError(await call('/api/self-update'), 500, 'הורדת העדכון נכשלה: החתימה של קובץ ה-zip לא תואמת');
      assert.equal(l.proc.exitCode, null, 'still running');
    } finally {
      await l.stop();
    }
  });

  test('a new executable that will not start is set aside and the old one comes back', async () => {
    await server.reset();
    // Verified, swapped in, but not a program.
    const broken = Buffer.from('this is not an executable\n');
    const pkg = zip([{ name: 'ZAVU.exe', data: broken }]);
    storeLauncherPackage(server.dev.state, pkg, { version: '3.6.0' });
    const l = await startCopied(BINARY);
    try {
      const res = await call('/api/self-update');
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(await l.exit, { code: 0, signal: null });
      // The restored launcher starts as an ordinary one and takes the first free port again.
      const s = await waitFor('the old launcher back on 47200', () => state(), HANDOVER_MS);
      assert.equal(s.launcherVersion, VERSION);
      assert.ok(fs.readFileSync(l.beside('.failed')).equals(broken));
      assert.ok(fs.readFileSync(l.exe).equals(original));
      assert.equal(fs.existsSync(l.beside('.old')), false);
    } finally {
      await l.stop();
    }
  });
});
