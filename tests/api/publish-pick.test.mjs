// The pickers through a stand-in dialog program first on PATH. Windows shows
// real PowerShell dialogs, which no test can answer, so this runs natively only.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startLauncher, post, makeTempDir, WINE } from './launcher.mjs';

// Writes its arguments, one per line, to args.txt and then prints answer.txt;
// with no answer.txt it exits 1 without output, as a cancelled zenity does.
const FAKE_ZENITY = `#!/bin/sh
dir=$(dirname "$0")
printf '%s\\n' "$@" > "$dir/args.txt"
[ -f "$dir/answer.txt" ] || exit 1
cat "$dir/answer.txt"
`;

describe('pickers', { skip: WINE && 'dialogs of the Windows build are not scriptable' }, () => {
  let l;
  let bin;
  before(async () => {
    bin = makeTempDir('zavu-pick-');
    fs.writeFileSync(path.join(bin, 'zenity'), FAKE_ZENITY, { mode: 0o755 });
    l = await startLauncher({ env: { PATH: `${bin}:${process.env.PATH}` }, cleanup: [bin] });
  });
  after(() => l?.stop());

  const answer = (text) => {
    if (text === null) fs.rmSync(path.join(bin, 'answer.txt'), { force: true });
    else fs.writeFileSync(path.join(bin, 'answer.txt'), text);
  };
  const args = () => fs.readFileSync(path.join(bin, 'args.txt'), 'utf8').split('\n').slice(0, -1);
  const pick = async (body) => {
    const res = await post(l, '/api/pick', body);
    assert.equal(res.status, 200, res.text);
    assert.equal(res.headers['content-type'], 'application/json');
    return JSON.parse(res.text);
  };

  test('the file dialog shows ZIP files and returns the path without its line end', async () => {
    answer('/home/admin/הורדות/ZAVU 3.5.6.zip\n');
    assert.deepEqual(await pick('{"kind":"file"}'), { path: '/home/admin/הורדות/ZAVU 3.5.6.zip' });
    assert.ok(!args().includes('--directory'));
    assert.ok(args().some((a) => a.includes('*.zip')), args().join(' '));
  });

  test('every other request asks for the release folder', async () => {
    answer('  /srv/גרסאות/release 7\r\n');
    // The last one says "file" only after the first 1,024 bytes.
    const late = JSON.stringify({ pad: 'p'.repeat(1100), kind: 'file' });
    for (const body of ['{"kind":"File"}', '{"kind":"folder"}', '', '{"kind":', '{}', late]) {
      assert.deepEqual(await pick(body), { path: '/srv/גרסאות/release 7' }, body);
      assert.ok(args().includes('--directory'), body);
      assert.ok(args().some((a) => a.includes('בחר את תיקיית release (Game.exe + web)')), args().join(' '));
    }
  });

  test('a cancel gives the empty path', async () => {
    answer(null);
    assert.deepEqual(await pick('{"kind":"file"}'), { path: '' });
    assert.deepEqual(await pick('{}'), { path: '' });
  });

  test('only POST is taken', async () => {
    const { request } = await import('./launcher.mjs');
    const res = await request(l.port, { path: '/api/pick' });
    assert.equal(res.status, 405);
  });
});

describe('pickers without a dialog program', { skip: WINE && 'Windows always has PowerShell' }, () => {
  test('the empty path', async () => {
    const empty = makeTempDir('zavu-nopick-');
    // A PATH that holds no dialog program at all.
    const l = await startLauncher({ env: { PATH: empty }, cleanup: [empty] });
    try {
      const res = await post(l, '/api/pick', '{"kind":"file"}');
      assert.equal(res.status, 200);
      assert.deepEqual(JSON.parse(res.text), { path: '' });
    } finally {
      await l.stop();
    }
  });
});
