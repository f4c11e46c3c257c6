import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLauncher, request, get, post, assertError } from './launcher.mjs';

describe('request guard', () => {
  let l;
  before(async () => { l = await startLauncher(); });
  after(() => l?.stop());

  // every kind of route sits behind the guard, not only the API
  const paths = ['/', '/app.js', '/api/state', '/__alive', '/auth/done'];

  test('a Host other than 127.0.0.1 with the local port is refused', async () => {
    const hosts = [
      `localhost:${l.port}`,
      '127.0.0.1',
      `127.0.0.1:${l.port + 1}`,
      `127.0.0.1:0${l.port}`,
      `[::1]:${l.port}`,
      'evil.example',
      `evil.example:${l.port}`,
    ];
    for (const host of hosts) {
      for (const p of paths) {
        const res = await get(l, p, { host });
        assertError(res, 403, 'forbidden');
      }
    }
  });

  test('a request without Host is refused', async () => {
    for (const p of paths) {
      const res = await request(l.port, { path: p, noHost: true });
      // HTTP/1.1 itself demands 400 here, which is just as good
      if (res.status !== 400) assertError(res, 403, 'forbidden');
    }
  });

  test('a foreign Origin is refused', async () => {
    const origins = [
      `http://localhost:${l.port}`,
      `http://127.0.0.1:${l.port}/`,
      `http://127.0.0.1:${l.port + 1}`,
      `http://127.0.0.1:0${l.port}`,
      `https://127.0.0.1:${l.port}`,
      `HTTP://127.0.0.1:${l.port}`,
      'http://127.0.0.1',
      'http://evil.example',
      'null',
    ];
    for (const origin of origins) {
      for (const p of paths) {
        assertError(await get(l, p, { origin }), 403, 'forbidden');
      }
    }
  });

  test('own Origin, empty Origin and no Origin pass', async () => {
    for (const headers of [{ origin: `http://127.0.0.1:${l.port}` }, { origin: '' }, {}]) {
      const res = await get(l, '/api/state', headers);
      assert.equal(res.status, 200, JSON.stringify(headers));
    }
  });

  test('header names match in any case, and the first of repeated headers counts', async () => {
    assertError(await get(l, '/api/state', { ORIGIN: 'http://evil.example' }), 403, 'forbidden');
    const own = `http://127.0.0.1:${l.port}`;
    assertError(await get(l, '/api/state', { origin: ['http://evil.example', own] }), 403, 'forbidden');
    assert.equal((await get(l, '/api/state', { origin: [own, 'http://evil.example'] })).status, 200);

    assertError(await post(l, '/api/settings', '{}', { 'CONTENT-TYPE': 'text/plain' }), 415, 'json only');
    assertError(await post(l, '/api/settings', '{}', { 'Content-Type': ['text/plain', 'application/json'] }), 415, 'json only');
    // the first value is the JSON one, so the request reaches the handler
    assertError(
      await post(l, '/api/settings', '{}', { 'Content-Type': ['application/json', 'text/plain'] }),
      403,
      'Server address is managed by ZAVU and cannot be changed',
    );
  });

  test('POST under /api/ needs exactly application/json, registered path or not', async () => {
    const types = [
      'application/json; charset=utf-8',
      'application/json;',
      'Application/JSON',
      'application/jsonx',
      'text/plain',
      'application/x-www-form-urlencoded',
      'multipart/form-data; boundary=x',
    ];
    const targets = ['/api/settings', '/api/state', '/api/check', '/api/update', '/api/play', '/api/login', '/api/nope', '/api/'];
    for (const target of targets) {
      for (const type of types) {
        assertError(await post(l, target, '{}', { 'Content-Type': type }), 415, 'json only');
      }
      const res = await request(l.port, { method: 'POST', path: target, body: '{}' });
      assertError(res, 415, 'json only');
    }
  });

  test('the content-type rule is for POST under /api/ only', async () => {
    // other methods go on to the route, and the POST-only wrapper refuses them
    for (const method of ['PUT', 'DELETE', 'PATCH', 'GET']) {
      const res = await request(l.port, { method, path: '/api/settings', headers: { 'Content-Type': 'text/plain' } });
      assertError(res, 405, 'POST only');
    }
    const cases = [
      ['/__alive', 204],
      ['/auth/done', 200],
      ['/api', 404],
      ['/apix/state', 404],
      ['/API/state', 404],
    ];
    for (const [target, status] of cases) {
      const res = await post(l, target, '{}', { 'Content-Type': 'text/plain' });
      assert.equal(res.status, status, target);
    }
  });

  test('the checks run in order: Host, Origin, content type, route, method', async () => {
    const bad = { 'Content-Type': 'text/plain' };
    assertError(await post(l, '/api/nope', '{}', { ...bad, host: 'evil.example', origin: 'http://evil.example' }), 403, 'forbidden');
    assertError(await post(l, '/api/nope', '{}', { ...bad, origin: 'http://evil.example' }), 403, 'forbidden');
    assertError(await post(l, '/api/nope', '{}', bad), 415, 'json only');
    assert.equal((await post(l, '/api/nope')).status, 404);
    assertError(await get(l, '/api/settings'), 405, 'POST only');
    assertError(await post(l, '/api/settings', '{}', { origin: `http://127.0.0.1:${l.port}` }), 403, 'Server address is managed by ZAVU and cannot be changed');
  });
});
