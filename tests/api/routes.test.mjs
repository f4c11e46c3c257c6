import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import http from 'node:http';
import net from 'node:net';
import zlib from 'node:zlib';
import { startLauncher, request, get, post, raw, assertError, getState, WORKER } from './launcher.mjs';

const SETTINGS_REFUSAL = 'Server address is managed by ZAVU and cannot be changed';

// splits a raw HTTP/1.1 answer into its head and whatever follows the blank line
function splitRaw(buf) {
  const end = buf.indexOf('\r\n\r\n');
  assert.ok(end >= 0, `no header block in ${JSON.stringify(buf.toString())}`);
  return { head: buf.subarray(0, end).toString('latin1'), rest: buf.subarray(end + 4) };
}

const sha256 = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// The headers every built-in file carries; an HTML page's inline blocks are named by their hashes.
function assertPolicy(res, server, what = '') {
  const csp = res.headers['content-security-policy'] ?? '';
  const directives = Object.fromEntries(csp.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  const hashes = (tag) => [...res.text.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g'))].map((m) => sha256(m[1]));
  const html = /^text\/html/.test(res.headers['content-type'] ?? '');
  assert.deepEqual(directives, {
    'default-src': ["'self'"],
    'script-src': ["'self'", ...(html ? hashes('script') : [])],
    'style-src': ["'self'", ...(html ? hashes('style') : [])],
    'connect-src': ["'self'", server],
    'img-src': ["'self'", 'data:', 'https:', server],
    'font-src': ["'self'"],
    'object-src': ["'none'"],
    'base-uri': ["'none'"],
    'frame-ancestors': ["'none'"],
  }, what);
  assert.equal(res.headers['x-frame-options'], 'DENY');
  assert.equal(res.headers['x-content-type-options'], 'nosniff');
  assert.equal(res.headers['referrer-policy'], 'no-referrer');
}

describe('routes', () => {
  let l;
  before(async () => { l = await startLauncher(); });
  after(() => l?.stop());

  test('/api/settings refuses every change', async () => {
    for (const body of ['{}', '{"worker":"http://evil.example"}', '']) {
      assertError(await post(l, '/api/settings', body), 403, SETTINGS_REFUSAL);
    }
    for (const method of ['GET', 'PUT', 'DELETE']) {
      assertError(await request(l.port, { method, path: '/api/settings' }), 405, 'POST only');
    }
    const { state } = await getState(l);
    assert.equal(state.settings.worker, WORKER);
  });

  test('/__alive answers 204 without a body to any method and content type', async () => {
    const cases = [
      { method: 'GET' },
      { method: 'POST' },
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
      { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: 'x' },
      { method: 'PUT' },
    ];
    for (const c of cases) {
      const res = await request(l.port, { path: '/__alive', ...c });
      assert.equal(res.status, 204, JSON.stringify(c));
      assert.equal(res.body.length, 0);
      assert.equal(res.headers['content-type'], undefined);
    }
  });

  test('/auth/done is the completion page for any method, query ignored', async () => {
    const cases = [
      { method: 'GET', path: '/auth/done' },
      { method: 'POST', path: '/auth/done', headers: { 'Content-Type': 'text/plain' }, body: 'x' },
      { method: 'PUT', path: '/auth/done' },
      { method: 'GET', path: '/auth/done?token=abc' },
    ];
    let first;
    for (const c of cases) {
      const res = await request(l.port, c);
      assert.equal(res.status, 200, JSON.stringify(c));
      assert.equal(res.headers['content-type'], 'text/html; charset=utf-8');
      assert.equal(res.headers['cache-control'], 'no-store');
      assert.equal(res.headers['referrer-policy'], 'no-referrer');
      assert.equal(res.headers['x-frame-options'], 'DENY');
      assert.match(res.text, /<html/i);
      assertPolicy(res, WORKER);
      first ??= res.text;
      assert.equal(res.text, first, 'the page is fixed');
    }
  });

  test('/auth/done is refused where the browser marks it as framed or sent by a foreign page', async () => {
    const nav = (site, referer, dest = 'document') => ({
      'Sec-Fetch-Site': site, 'Sec-Fetch-Dest': dest, 'Sec-Fetch-Mode': 'navigate', ...(referer ? { Referer: referer } : {}),
    });
    const cases = [
      [{}, 200],
      [nav('none'), 200],
      [nav('same-origin', `http://127.0.0.1:${l.port}/auth/done`), 200],
      [nav('cross-site', `${WORKER}/auth/discord?port=${l.port}`), 200],
      [nav('cross-site', 'https://discord.com/'), 200],
      [nav('cross-site', 'https://ptb.discord.com/oauth2/authorize'), 200],
      // the browser names no page: nothing to tell the sign-in from another road
      [nav('cross-site', ''), 200],
      [nav('cross-site', 'https://evil.example/x'), 403],
      [nav('cross-site', 'https://discord.com.evil.example/'), 403],
      [nav('cross-site', 'https://notdiscord.com/'), 403],
      [nav('same-site', 'http://127.0.0.1:47350/'), 403],
      [nav('same-site', `${WORKER}/`, 'iframe'), 403],
      [nav('cross-site', `${WORKER}/`, 'embed'), 403],
      [nav('same-origin', '', 'empty'), 403],
    ];
    for (const [headers, status] of cases) {
      const res = await get(l, '/auth/done', headers);
      assert.equal(res.status, status, JSON.stringify(headers));
      assert.equal(res.headers['x-frame-options'], 'DENY');
      if (status === 403) assertError(res, 403, 'forbidden');
    }
  });

  test('every built-in file carries the policy and protection headers; frames are refused', async () => {
    const files = ['/', '/index.html', '/app.js', '/fonts/fonts.css', '/hero.jpg', '/favicon.ico',
      '/manifest.webmanifest', '/models/kid.txt', '/auth/done', '/nope.txt'];
    for (const p of files) {
      const res = await get(l, p);
      assert.equal(res.status, p === '/nope.txt' ? 404 : 200, p);
      assertPolicy(res, WORKER, p);
    }
    for (const dest of ['iframe', 'frame']) {
      for (const p of ['/', '/index.html', '/auth/done']) {
        const res = await get(l, p, { 'Sec-Fetch-Dest': dest, 'Sec-Fetch-Site': 'cross-site', 'Sec-Fetch-Mode': 'navigate' });
        assertError(res, 403, 'forbidden');
        assert.equal(res.headers['x-frame-options'], 'DENY');
      }
    }
  });

  test('index.html and app.js are served with their types', async () => {
    const index = await get(l, '/');
    assert.equal(index.status, 200);
    assert.equal(index.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(index.headers['cache-control'], 'no-cache');
    assert.match(index.text, /<html/i);

    const app = await get(l, '/app.js');
    assert.equal(app.status, 200);
    assert.equal(app.headers['content-type'], 'text/javascript; charset=utf-8');
    assert.equal(app.headers['cache-control'], 'no-cache');
    assert.equal(app.headers['accept-ranges'], 'bytes');
    assert.ok(app.body.length > 0);
    assert.equal(Number(app.headers['content-length'] ?? app.body.length), app.body.length);

    const withQuery = await get(l, '/app.js?x=1');
    assert.equal(withQuery.status, 200);
    assert.ok(withQuery.body.equals(app.body));
    assert.ok((await get(l, '/?v=2')).body.equals(index.body));
  });

  test('the test builds carry the source map of app.js, naming the page modules', async () => {
    const app = (await get(l, '/app.js')).text;
    assert.match(app, /\n\/\/# sourceMappingURL=app\.js\.map\n?$/);
    const map = await get(l, '/app.js.map');
    assert.equal(map.status, 200);
    assert.equal(map.headers['content-type'], 'application/json');
    const { version, sources, sourcesContent } = JSON.parse(map.text);
    assert.equal(version, 3);
    const main = sources.findIndex((s) => s.endsWith('ui/src/main.js'));
    assert.ok(main >= 0, sources.join(' '));
    assert.match(sourcesContent[main], /import/);
  });

  test('text files go out gzipped to a client that takes gzip, unpacked to one that does not', async () => {
    for (const p of ['/', '/app.js', '/models/kid.txt']) {
      const plain = await get(l, p);
      assert.equal(plain.headers['content-encoding'], undefined, p);
      const packed = await get(l, p, { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(packed.status, 200);
      assert.equal(packed.headers['content-encoding'], 'gzip', p);
      assert.equal(packed.headers.vary, 'Accept-Encoding');
      assert.equal(packed.headers['content-type'], plain.headers['content-type']);
      assert.ok(packed.body.length < plain.body.length / 2, `${p}: ${packed.body.length} of ${plain.body.length}`);
      assert.ok(zlib.gunzipSync(packed.body).equals(plain.body), p);
    }
    // pictures are compressed already and stay as they are
    const hero = await get(l, '/hero.jpg', { 'Accept-Encoding': 'gzip' });
    assert.equal(hero.headers['content-encoding'], undefined);
  });

  test('paths that name nothing are 404, trailing slashes included', async () => {
    for (const p of ['/nope.txt', '/nope/', '/api/state/', '/auth/done/', '/__alive/', '/api/settings/', '/app.js/']) {
      assert.equal((await get(l, p)).status, 404, p);
    }
 
    // targets that are not paths at all: an empty path, a bare query, a full address
    for (const target of ['?a', '?', '*', 'app.js', 'http://127.0.0.1/app.js']) {
      const answer = (await raw(l.port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${l.port}\r\nConnection: close\r\n\r\n`)).toString();
      assert.match(answer, /^HTTP\/1\.1 404 /, target);
      assert.ok(answer.endsWith('\r\n\r\n404 page not found\n'), target);
    }
  });

  test('HEAD sends the headers of GET and no body', async () => {
    for (const p of ['/', '/app.js']) {
      const full = await get(l, p);
      const answer = await raw(l.port, `HEAD ${p} HTTP/1.1\r\nHost: 127.0.0.1:${l.port}\r\nConnection: close\r\n\r\n`);
      const { head, rest } = splitRaw(answer);
      assert.match(head, /^HTTP\/1\.1 200 /);
      assert.match(head, new RegExp(`\r\ncontent-length: *${full.body.length}\r?(\n|$)`, 'i'));
      assert.equal(rest.length, 0, `HEAD ${p} sent a body`);
    }
  });

  test('byte ranges of a file', async () => {
    const whole = (await get(l, '/app.js')).body;
    const len = whole.length;
    assert.ok(len > 20, 'app.js is big enough for these cases');
    const cases = [
      { range: 'bytes=0-9', start: 0, end: 9 },
      { range: 'bytes=-5', start: len - 5, end: len - 1 },
      { range: `bytes=${len - 3}-`, start: len - 3, end: len - 1 },
      { range: `bytes=10-${len + 100}`, start: 10, end: len - 1 },
    ];
    for (const { range, start, end } of cases) {
      const res = await get(l, '/app.js', { range });
      assert.equal(res.status, 206, range);
      assert.equal(res.headers['content-range'], `bytes ${start}-${end}/${len}`, range);
      assert.equal(Number(res.headers['content-length']), end - start + 1, range);
      assert.ok(res.body.equals(whole.subarray(start, end + 1)), range);
    }
    for (const range of [`bytes=${len}-`, `bytes=${len + 10}-${len + 20}`]) {
      assert.equal((await get(l, '/app.js', { range })).status, 416, range);
    }
  });

  test('persistent and concurrent connections', async () => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      for (let i = 0; i < 3; i++) {
        const status = await new Promise((resolve, reject) => {
          http.get({ host: '127.0.0.1', port: l.port, path: '/api/state', agent }, (res) => {
            res.resume();
            res.on('end', () => resolve(res.statusCode));
          }).on('error', reject);
        });
        assert.equal(status, 200);
      }
    } finally {
      agent.destroy();
    }

    // a client that never finishes its headers must hold up nobody else
    const stalled = net.connect({ host: '127.0.0.1', port: l.port });
    await new Promise((r) => stalled.once('connect', r));
    stalled.write(`GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${l.port}\r\n`);
    const closed = new Promise((resolve) => {
      stalled.on('error', () => {});
      stalled.resume();
      stalled.once('close', () => resolve(true));
      setTimeout(() => resolve(false), 20_000).unref();
    });
    const answers = await Promise.all(Array.from({ length: 30 }, () => get(l, '/api/state')));
    for (const a of answers) assert.equal(a.status, 200);
    // the header read time-out ends the stalled connection
    const wasClosed = await closed;
    stalled.destroy();
    assert.ok(wasClosed, 'a connection with unfinished headers stayed open');
  });
});
