// Self-update end to end: a launcher copied into a folder of its own learns of
// a 3.6.0 release from the devserver, refuses to start the game, replaces its
// executable from the package and hands port 47200 over to the new process.
//
// The newer launcher is ZAVU_NEXT_LAUNCHER, else the "-next" build beside the
// launcher under test (zavu-launcher-next, or ZAVU-next.exe for Wine).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { BINARY, WINE, FIRST_PORT, VERSION, request, assertError, sleep, startLauncher, post } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';
import { NEXT, startCopied, waitFor, zip } from './copied_launcher.mjs';
import { storeLauncherPackage } from '../../tools/devserver/modules/launcher.mjs';
import { buildShim, readTrace, traceEnv } from './fs_trace.mjs';

const HANDOVER_MS = WINE ? 90_000 : 20_000;
const sha256 = (buf) => crypto.createHash('sha256').update(buf).digest('hex');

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
      // The status decides before the body: an error page that breaks off is still that status.
      ['package error page cut off', async () => {
        launcher.packages.set('3.6.0', good);
        launcher.release = { version: '3.6.0', ...digests };
        await server.fault({ path: '/download', status: 503, body: 'busy, try later\n', cut: 1, times: 1 });
      }, 'הורדת העדכון נכשלה: HTTP 503'],
      ['release error page cut off', async () => {
        await server.fault({ path: '/launcher/version.json', status: 502, body: 'bad gateway\n', cut: 1, times: 1 });
      }, 'לא הצלחתי לבדוק עדכון: HTTP 502'],
    ];
    try {
      for (const [name, arrange, message] of cases) {
        await arrange();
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

  // Replays the traced calls on the names of the folder: the launcher's own name
  // must name a file after every one of them, and reach the disk before the relaunch.
  test('traced, the swap never leaves the launcher\'s name without a file', { skip: (WINE && 'the shim preloads into Linux processes only') || (!fs.existsSync(NEXT) && `no newer launcher at ${NEXT}`) }, async () => {
    await server.reset();
    storeLauncherPackage(server.dev.state, zip([{ name: 'ZAVU.exe', data: fs.readFileSync(NEXT) }]), { version: '3.6.0' });
    const shim = buildShim();
    const log = path.join(shim.dir, 'trace.log');
    const l = await startCopied(BINARY, { env: (folder) => traceEnv(shim, { traceDir: folder, log }) });
    try {
      assert.equal((await call('/api/self-update')).status, 200);
      assert.deepEqual(await l.exit, { code: 0, signal: null });
      await waitFor('the new launcher on 47200', async () => (await state()).launcherVersion === '3.6.0', HANDOVER_MS);
      const names = new Set([l.exe]);
      let flushedSinceSwap = false;
      let swapped = false;
      for (const { call: what, paths: [a, b] } of readTrace(log)) {
        if (what === 'create' || what === 'link') names.add(what === 'link' ? b : a);
        if (what.startsWith('rename')) { names.delete(a); names.add(b); }
        if (['unlink', 'unlinkat', 'remove'].includes(what)) names.delete(a);
        assert.ok(names.has(l.exe), `after ${what} ${a} ${b ?? ''} nothing is named ${l.exe}`);
        if (what.startsWith('rename') && b === l.exe) [swapped, flushedSinceSwap] = [true, false];
        if (['fsync', 'fdatasync', 'syncfs'].includes(what)) flushedSinceSwap = true;
        if (what === 'spawn' && a === l.exe) assert.ok(swapped && flushedSinceSwap, 'the relaunch came before the folder was flushed');
      }
      assert.ok(swapped, 'no new launcher was renamed into place');
      assert.ok(fs.readFileSync(l.exe).equals(fs.readFileSync(NEXT)));
    } finally {
      await l.stop();
      fs.rmSync(shim.dir, { recursive: true, force: true });
    }
  });
});
