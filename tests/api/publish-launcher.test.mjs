// Uploading a launcher package to the devserver.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { startLauncher, post, assertError, hostPath, makeTempDir, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';

const ADMIN = 'dev-admin-token';
const NOT_ZIP = 'צריך לבחור קובץ zip';
const EXE = 'MZ launcher 3.5.6 ' + 'z'.repeat(70_000);
const sha256 = (b) => crypto.createHash('sha256').update(b).digest('hex');

describe('launcher package upload', () => {
  let dev;
  let l;
  let tmp;
  const upload = (file, token = ADMIN) =>
    post(l, '/api/publish-launcher', JSON.stringify({ file: hostPath(file), token }));
  const put = (name, content) => {
    fs.writeFileSync(path.join(tmp, name), content);
    return path.join(tmp, name);
  };

  before(async () => {
    dev = await startDevServer();
    l = await startLauncher();
    tmp = makeTempDir('zavu-pkg-');
    fs.mkdirSync(path.join(tmp, 'pkg'));
    fs.writeFileSync(path.join(tmp, 'pkg', 'ZAVU.exe'), EXE);
    fs.writeFileSync(path.join(tmp, 'pkg', 'version.txt'), '3.5.6\n');
    const zip = spawnSync('zip', ['-q', '-X', path.join(tmp, 'ZAVU 3.5.6 חדש.zip'), 'ZAVU.exe', 'version.txt'], { cwd: path.join(tmp, 'pkg') });
    assert.equal(zip.status, 0, String(zip.stderr));
  });
  after(() =>
    teardown(
      () => l?.stop(),
      () => dev?.stop(),
      () => tmp && fs.rmSync(tmp, { recursive: true, force: true }),
    ));
  beforeEach(() => dev.reset());

  const sent = async () =>
    (await dev.log()).filter((r) => r.path === '/api/admin/launcher');

  test('a real package is sent and its size answered', async () => {
    const file = path.join(tmp, 'ZAVU 3.5.6 חדש.zip');
    const res = await upload(file);
    assert.equal(res.status, 200, res.text);
    assert.equal(res.headers['content-type'], 'application/json');
    assert.deepEqual(JSON.parse(res.text), { ok: true, size: fs.statSync(file).size });
    assert.equal((await sent()).length, 1);
    // The devserver offers it to every launcher as the new release.
    const release = await (await fetch(dev.url + '/launcher/version.json?t=1')).json();
    assert.deepEqual(release, { version: '3.5.6', zipSha256: sha256(fs.readFileSync(file)), exeSha256: sha256(EXE), notes: '' });
    for (const address of ['/download?v=3.5.6', '/download']) {
      const served = Buffer.from(await (await fetch(dev.url + address)).arrayBuffer());
      assert.deepEqual(served, fs.readFileSync(file), address);
    }
  });

  test('what is not a ZIP file never leaves the machine', async () => {
    const cases = [put('one.zip', 'P'), put('notes.txt', 'hello, not a zip'), put('empty.zip', ''), path.join(tmp, 'missing.zip'), path.join(tmp, 'pkg')];
    for (const file of cases) assertError(await upload(file), 400, NOT_ZIP);
    assertError(await post(l, '/api/publish-launcher', JSON.stringify({ token: ADMIN })), 400, 'bad request');
    assert.equal((await sent()).length, 0);
  });

  test('the server\'s refusal is passed on', async () => {
    const file = put('pk-only.zip', 'PK but nothing more');
    assertError(await upload(file, 'dev-player-noa'), 401, 'unauthorized');
    assertError(await upload(file, ''), 401, 'unauthorized');
    await dev.fault({ path: '/api/admin/launcher', status: 507, body: 'x'.repeat(3000) });
    assertError(await upload(file), 507, 'x'.repeat(2048));
  });

  test('an unreachable server is 502', async () => {
    await dev.fault({ path: '/api/admin/launcher', drop: true });
    const res = await upload(put('dropped.zip', 'PK\x03\x04'));
    assert.equal(res.status, 502);
    assert.ok(res.text.length > 1, 'the transport error is named');
  });
});
