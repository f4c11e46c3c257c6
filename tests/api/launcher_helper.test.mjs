// The test helper itself: a launcher that dies under a test fails that test at
// once with how it ended, and the clean-up of a file still runs to the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, get, raw, teardown } from './launcher.mjs';

test('a launcher that dies fails the exchange in flight and every later one with how it ended', async () => {
  const l = await startLauncher();
  // a header that never ends: the launcher holds the connection
  const held = raw(l.port, `GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${l.port}\r\n`, { timeoutMs: 60_000 });
  const failed = held.then(() => null, (e) => e);
  process.kill(l.proc.pid, 'SIGKILL');
  const death = /launcher on port \d+ exited unexpectedly \(signal SIGKILL\)/;
  assert.match(String(await failed), death);
  await assert.rejects(get(l, '/api/state'), death);
  await assert.rejects(l.stop(), /launcher died during the tests/);
});

test('the clean-up runs every step after a failed one and reports the first failure', async () => {
  const ran = [];
  await assert.rejects(
    teardown(
      () => ran.push('browser'),
      async () => { throw new Error('launcher died'); },
      () => ran.push('devserver'),
      () => { throw new Error('second'); },
      () => ran.push('files'),
    ),
    /launcher died/,
  );
  assert.deepEqual(ran, ['browser', 'devserver', 'files']);
});
