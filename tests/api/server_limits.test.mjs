import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { spawnSync } from 'node:child_process';
import { startLauncher, raw, get, getState, sleep, WINE } from './launcher.mjs';

// Short limits through the test builds' seam, so that nothing here waits long.
const LIMITS = { firstByte: 600, header: 600, body: 600, idle: 900, write: 2000 };
const limitsText = Object.entries(LIMITS).map(([k, v]) => `${k}=${v}`).join(',');
// Wine's scheduling is coarse: allow for it on top of each limit.
const SLACK = WINE ? 4000 : 1500;

// A connection that is only held: it records what arrives and when it closed.
function hold(port, first = '') {
  return new Promise((resolve, reject) => {
    const c = { data: '', closed: false, closedAt: 0, socket: null };
    const s = net.connect({ port, host: '127.0.0.1' }, () => {
      if (first) s.write(first);
      resolve(c);
    });
    c.socket = s;
    c.openedAt = Date.now();
    c.done = new Promise((r) => s.on('close', () => { c.closed = true; c.closedAt = Date.now(); r(); }));
    s.setEncoding('latin1');
    s.on('data', (d) => { c.data += d; });
    s.on('error', () => {});
    s.once('error', reject);
  });
}

const statusOf = (text) => Number(/^HTTP\/1\.1 (\d{3}) /.exec(text)?.[1] ?? 0);

async function pageAnswers(l) {
  const started = Date.now();
  const { state } = await getState(l);
  assert.equal(typeof state.progress.state, 'string');
  return Date.now() - started;
}

describe('malformed requests', () => {
  let l;
  before(async () => { l = await startLauncher(); });
  after(() => l?.stop());

  test('are answered 400 or 431 and closed, never read as another framing', async () => {
    const host = `Host: 127.0.0.1:${l.port}\r\n`;
    const post = (headers, body = '') =>
      `POST /api/auth-token HTTP/1.1\r\n${host}Content-Type: application/json\r\n${headers}\r\n${body}`;
    const cases = [
      ['header over the limit', `GET / HTTP/1.1\r\n${host}X-Big: ${'a'.repeat(70 * 1024)}\r\n\r\n`, 431],
      ['many header fields over the limit', `GET / HTTP/1.1\r\n${host}${'X-A: bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n'.repeat(2000)}\r\n`, 431],
      ['length not a number', post('Content-Length: ab\r\n', 'ab'), 400],
      ['negative length', post('Content-Length: -1\r\n'), 400],
      ['length with a sign', post('Content-Length: +2\r\n', '{}'), 400],
      ['the same length twice', post('Content-Length: 2\r\nContent-Length: 2\r\n', '{}'), 400],
      ['two different lengths', post('Content-Length: 2\r\nContent-Length: 12\r\n', '{}'), 400],
      ['a list of lengths', post('Content-Length: 2, 2\r\n', '{}'), 400],
      ['length and chunked', post('Content-Length: 2\r\nTransfer-Encoding: chunked\r\n', '2\r\n{}\r\n0\r\n\r\n'), 400],
      ['chunked and length', post('Transfer-Encoding: chunked\r\nContent-Length: 2\r\n', '2\r\n{}\r\n0\r\n\r\n'), 400],
      ['a coding other than chunked', post('Transfer-Encoding: gzip\r\n', '{}'), 400],
      ['gzip then chunked', post('Transfer-Encoding: gzip, chunked\r\n', '2\r\n{}\r\n0\r\n\r\n'), 400],
      ['chunked twice', post('Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n', '2\r\n{}\r\n0\r\n\r\n'), 400],
      ['identity coding', post('Transfer-Encoding: identity\r\n', '{}'), 400],
      ['a broken chunk', post('Transfer-Encoding: chunked\r\n', 'zz\r\n{}\r\n0\r\n\r\n'), 400],
      ['no request line', '\x01\x02\x03\r\n\r\n', 400],
      ['a bad version', `GET / HTTP/9\r\n${host}\r\n`, 400],
      ['a space in a field name', `GET / HTTP/1.1\r\n${host}Bad Name: x\r\n\r\n`, 400],
    ];
    for (const [name, bytes, status] of cases) {
      const answer = (await raw(l.port, bytes)).toString('latin1');
      assert.equal(statusOf(answer), status, `${name}: ${answer.slice(0, 200)}`);
      assert.match(answer, /\r\nConnection: close\r\n/i, name);
      assert.match(answer, /\r\nContent-Type: text\/plain; charset=utf-8\r\n/, name);
      assert.ok(answer.endsWith(status === 431 ? 'request header fields too large\n' : 'bad request\n'), name);
    }
    // none of them disturbed serving
    await pageAnswers(l);
  });

  test('plain chunked bodies and repeated requests on one connection still work', async () => {
    const host = `Host: 127.0.0.1:${l.port}\r\n`;
    const chunked = `POST /api/auth-poll HTTP/1.1\r\n${host}Content-Type: application/json\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n`;
    const last = `GET /api/state HTTP/1.1\r\n${host}Connection: close\r\n\r\n`;
    const answer = (await raw(l.port, chunked + chunked + last)).toString('latin1');
    assert.equal(answer.match(/^HTTP\/1\.1 200 /gm)?.length, 3, answer);
  });
});

describe('time limits', () => {
  let l;
  before(async () => { l = await startLauncher({ env: { ZAVU_TEST_SERVER_LIMITS: limitsText } }); });
  after(() => l?.stop());

  test('each stage has its limit: silence closes, a started request gets 408', async () => {
    const host = `Host: 127.0.0.1:${l.port}\r\n`;
    const silent = await hold(l.port);
    const slowHeader = await hold(l.port, `GET /api/state HTTP/1.1\r\n${host}`);
    const noBody = await hold(l.port, `POST /api/auth-token HTTP/1.1\r\n${host}Content-Type: application/json\r\nContent-Length: 40\r\n\r\n`);
    const slowBody = await hold(l.port, `POST /api/auth-token HTTP/1.1\r\n${host}Content-Type: application/json\r\nContent-Length: 400\r\n\r\n{`);
    // one byte at a time keeps no stage alive past its limit
    const trickle = setInterval(() => {
      if (!slowHeader.closed) slowHeader.socket.write('X');
      if (!slowBody.closed) slowBody.socket.write(' ');
    }, 100);
    const kept = await hold(l.port, `GET /api/state HTTP/1.1\r\n${host}\r\n`);
    try {
      await Promise.all([silent.done, slowHeader.done, noBody.done, slowBody.done, kept.done].map((d) =>
        Promise.race([d, sleep(LIMITS.idle + SLACK * (WINE ? 4 : 2)).then(() => { throw new Error('still open'); })])));
    } finally {
      clearInterval(trickle);
    }
    assert.equal(silent.data, '');
    for (const c of [slowHeader, noBody, slowBody]) {
      assert.equal(statusOf(c.data), 408, c.data);
      assert.ok(c.data.endsWith('request timeout\n'), c.data);
    }
    assert.equal(statusOf(kept.data), 200);
    // the kept-alive one waited out its idle limit after the answer, the fresh one its first-byte limit
    assert.ok(kept.closedAt - kept.openedAt >= LIMITS.idle - 100, `${kept.closedAt - kept.openedAt} ms`);
    assert.ok(silent.closedAt - silent.openedAt >= LIMITS.firstByte - 100);
  });

});

describe('a bounded number of connections', () => {
  const PLACES = 24;
  let l;
  before(async () => { l = await startLauncher({ env: { ZAVU_TEST_SERVER_LIMITS: `connections=${PLACES}` } }); });
  after(() => l?.stop());

  test('the page is answered while more idle and slow clients than places are held', async () => {
    const host = `Host: 127.0.0.1:${l.port}\r\n`;
    const starts = ['', `GET / HTTP/1.1\r\n${host}`, `POST /api/auth-token HTTP/1.1\r\n${host}Content-Length: 9\r\n\r\n`];
    const held = [];
    for (let i = 0; i < PLACES * 3; i++) held.push(await hold(l.port, starts[i % 3]));
    try {
      for (let i = 0; i < 5; i++) await pageAnswers(l);
      // the oldest of them made room; the newest are still held
      await Promise.race([held[0].done, sleep(SLACK)]);
      assert.ok(held[0].closed && held[1].closed && held[2].closed, 'the oldest connections are still open');
      assert.ok(!held.at(-1).closed, 'the newest connection was closed');
    } finally {
      for (const c of held) c.socket.destroy();
    }
  });
});

describe('a bounded number of connections, kept-alive first', () => {
  const PLACES = 24;
  let l;
  before(async () => { l = await startLauncher({ env: { ZAVU_TEST_SERVER_LIMITS: `connections=${PLACES}` } }); });
  after(() => l?.stop());

  test("the page's kept-alive connection outlasts a flood of clients that never send a request", async () => {
    const host = `Host: 127.0.0.1:${l.port}\r\n`;
    const page = await hold(l.port);
    const ask = async () => {
      const from = page.data.length;
      page.socket.write(`GET /api/state HTTP/1.1\r\n${host}\r\n`);
      for (let i = 0; i < 200 && !/\r\n\r\n[^]*\n$/.test(page.data.slice(from)); i++) await sleep(20);
      return statusOf(page.data.slice(from));
    };
    assert.equal(await ask(), 200);
    const flood = [];
    try {
      for (let i = 0; i < PLACES * 4; i++) flood.push(await hold(l.port));
      assert.equal(await ask(), 200);
      assert.ok(!page.closed, 'the kept-alive connection was closed');
      // The server may still be taking in the last of the flood.
      await Promise.race([flood[0].done, sleep(SLACK)]);
      assert.ok(flood[0].closed, 'the oldest idle client is still held');
    } finally {
      for (const c of flood) c.socket.destroy();
      page.socket.destroy();
    }
  });
});

describe('descriptor limit', { skip: WINE && 'the limit is a POSIX one' }, () => {
  let l;
  before(async () => { l = await startLauncher(); });
  after(() => l?.stop());

  test('1,500 idle connections under 1,024 descriptors leave the page answered', async () => {
    const r = spawnSync('prlimit', ['--pid', String(l.proc.pid), '--nofile=1024:1024']);
    assert.equal(r.status, 0, String(r.stderr));
    const held = [];
    try {
      for (let i = 0; i < 1500; i++) held.push(await hold(l.port));
      for (let i = 0; i < 5; i++) await pageAnswers(l);
      assert.equal((await get(l, '/')).status, 200);
    } finally {
      for (const c of held) c.socket.destroy();
    }
  });
});
