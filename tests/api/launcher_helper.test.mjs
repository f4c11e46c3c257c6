// The test helper itself: a launcher that dies under a test fails that test at
// once with how it ended, and the clean-up of a file still runs to the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, get, raw, teardown } from './launcher.mjs';

test('a launcher that dies fails the exchange in flight and every later one with how it ended', async () => {
  const death = /launcher on port \d+ exited unexpectedly \(signal SIGKILL\)/;
  // Killed before it took the connection, the client sees a reset; killed while
  // it holds it, a reset or (under Wine) a clean close. Each must fail the same way.
  const moments = [
    ['before the launcher took the connection', async () => {}],
    ['while the launcher holds it', (l) => get(l, '/api/state')],
  ];
  for (const [when, wait] of moments) {
    const l = await startLauncher();
    // a header that never ends: the launcher holds the connection
    const held = raw(l.port, `GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${l.port}\r\n`, { timeoutMs: 60_000 });
    const failed = held.then(() => null, (e) => e);
    await wait(l);
    process.kill(l.proc.pid, 'SIGKILL');
    assert.match(String(await failed), death, when);
    await assert.rejects(get(l, '/api/state'), death, when);
    await assert.rejects(l.stop(), /launcher died during the tests/, when);
  }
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
