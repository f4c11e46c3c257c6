// The whole sign-in relay: /api/login opens the "default browser" (a stand-in
// that records the address), Chromium plays the player's browser on the
// devserver's sign-in page, and the interface's poll collects the result.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startLauncher, post, assertError, makeTempDir, sleep, WORKER, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const TIMED_OUT = 'פג הזמן של ההתחברות.';
const TIMED_OUT_SUB = 'לחץ שוב על "התחבר עם Discord" בלאנצ\'ר.';

// An xdg-open first on PATH that writes down what it was asked to open.
function fakeOpener(dir) {
  const record = path.join(dir, 'opened.txt');
  const script = path.join(dir, 'xdg-open');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  return record;
}

async function openedAddresses(record, count) {
  for (let i = 0; i < 100; i++) {
    const lines = fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : [];
    if (lines.length >= count) return lines;
    await sleep(100);
  }
  return [];
}

const stateOf = (address) => new URL(address).searchParams.get('state');

async function poll(l) {
  const res = await post(l, '/api/auth-poll');
  assert.equal(res.status, 200, res.text);
  assert.equal(res.headers['content-type'], 'application/json');
  return JSON.parse(res.text);
}

async function texts(page) {
  await page.waitForFunction(() => document.getElementById('m').textContent !== 'מתחבר…');
  return page.evaluate(() => ({
    message: document.getElementById('m').textContent,
    cls: document.getElementById('m').className,
    sub: document.getElementById('s').textContent,
    address: location.href,
  }));
}

describe('sign-in relay', () => {
  let server, browser, l, tools, record;

  before(async () => {
    server = await startDevServer();
    tools = makeTempDir('zavu-signin-');
    record = fakeOpener(tools);
    l = await startLauncher({ env: { PATH: `${tools}:${process.env.PATH}` }, cleanup: [tools] });
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
  });
  after(() => teardown(() => browser?.close(), () => l?.stop(), () => server?.stop()));

  // Under Wine, rundll32 hands the address to winebrowser, which calls the same xdg-open.
  async function login(count) {
    const res = await post(l, '/api/login');
    assert.equal(res.status, 204, res.text);
    assert.equal(res.text, '');
    const opened = await openedAddresses(record, count);
    const prefix = `${WORKER}/auth/discord?port=${l.port}&state=`;
    assert.ok(opened[count - 1]?.startsWith(prefix), opened[count - 1]);
    // a fresh 128-bit secret for every sign-in
    const state = opened[count - 1].slice(prefix.length);
    assert.match(state, /^[0-9a-f]{32}$/);
    assert.ok(!opened.slice(0, count - 1).some((a) => a.endsWith(state)), 'a secret is never used twice');
    return opened[count - 1];
  }

  test('a player signs in; the result waits for one poll; a reload does not disturb it', async () => {
    assert.deepEqual(await poll(l), { error: '', token: '' });
    const address = await login(1);
    const page = await browser.newPage();
    await page.goto(address);
    await Promise.all([page.waitForURL(/\/auth\/done/), page.click('#as-2')]);
    const done = await texts(page);
    assert.deepEqual(done, {
      message: 'התחברת בהצלחה!',
      cls: 'ok',
      sub: 'אפשר לסגור את הדף ולחזור ללאנצ\'ר.',
      address: `http://127.0.0.1:${l.port}/auth/done`,
    });
    // Reloaded before the page closes itself: no fragment any more, so it posts "failed" and is refused.
    await page.reload();
    assert.deepEqual(await texts(page), {
      message: TIMED_OUT,
      cls: 'bad',
      sub: TIMED_OUT_SUB,
      address: `http://127.0.0.1:${l.port}/auth/done`,
    });
    await page.close().catch(() => {});
    assert.deepEqual(await poll(l), { error: '', token: 'dev-player-noa' });
    assert.deepEqual(await poll(l), { error: '', token: '' });
  });

  test('a banned account and a failed sign-in are relayed as error codes', async () => {
    for (const [link, error, message] of [
      ['#as-4', 'banned', 'החשבון חסום.'],
      ['#denied', 'access_denied', 'ההתחברות לא הצליחה.'],
    ]) {
      const page = await browser.newPage();
      await page.goto(await login(link === '#as-4' ? 2 : 3));
      await Promise.all([page.waitForURL(/\/auth\/done/), page.click(link)]);
      const shown = await texts(page);
      assert.deepEqual(
        { message: shown.message, cls: shown.cls, sub: shown.sub },
        { message, cls: 'bad', sub: 'חזור ללאנצ\'ר ונסה שוב.' },
      );
      await page.close();
      assert.deepEqual(await poll(l), { error, token: '' });
    }
  });

  test('the completion page without a pending sign-in shows the time-out texts', async () => {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${l.port}/auth/done#token=late`);
    const shown = await texts(page);
    assert.equal(shown.message, TIMED_OUT);
    assert.equal(shown.sub, TIMED_OUT_SUB);
    await page.close();
    assert.deepEqual(await poll(l), { error: '', token: '' });
  });

  test('the hand-over endpoints are POST-only JSON calls with their refusals', async () => {
    assertError(await post(l, '/api/auth-token', JSON.stringify({ token: 'x' })), 409, 'no login pending');
    const state = stateOf(await login(4));
    assertError(await post(l, '/api/auth-token', '{"token":'), 400, 'bad');
    assertError(await post(l, '/api/auth-token', JSON.stringify({ token: 'x'.repeat(513), state })), 400, 'bad');
    // without the sign-in's secret, or with another, nothing is taken and the sign-in stays pending
    for (const wrong of [{}, { state: '' }, { state: state.toUpperCase() }, { state: state.slice(1) }, { state: `${state}0` }]) {
      assertError(await post(l, '/api/auth-token', JSON.stringify({ token: 'planted', ...wrong })), 403, 'state mismatch');
    }
    const accepted = await post(l, '/api/auth-token', JSON.stringify({ Token: 'x'.repeat(512), STATE: state }));
    assert.equal(accepted.status, 204);
    assertError(await post(l, '/api/auth-token', JSON.stringify({ token: 'y', state })), 409, 'no login pending');
    assert.deepEqual(await poll(l), { error: '', token: 'x'.repeat(512) });
  });

  test('a body is read by the JSON rules: other members may hold any number, the token only text', async () => {
    const state = stateOf(await login(5));
    for (const body of ['{"TOKEN":1,"token":"A"}', '{"token":"A","Token":{"a":1}}', '{"token":1e400}', '{"state":7}']) {
      assertError(await post(l, '/api/auth-token', body), 400, 'bad');
    }
    assert.equal((await post(l, '/api/auth-token', `{"x":1e400,"token":"A","Token":"B","state":"${state}"}`)).status, 204);
    assert.deepEqual(await poll(l), { error: '', token: 'A' });
  });

  test('a page of another site cannot plant a token into a pending sign-in', async () => {
    const done = `http://127.0.0.1:${l.port}/auth/done`;
    const pages = {
      '/frame': `<iframe src="${done}#token=planted-by-frame"></iframe>`,
      '/navigate': `<script>location = ${JSON.stringify(done + '#token=planted-by-navigation')}</script>`,
      '/open': `<script>window.open(${JSON.stringify(done + '#token=planted-by-window')})</script>`,
    };
    const attacker = http.createServer((req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(`<!doctype html><title>x</title>${pages[req.url] ?? ''}`);
    });
    await new Promise((r) => attacker.listen(0, '127.0.0.1', r));
    // another host name than 127.0.0.1, so another site, as any page on the web
    const site = `http://localhost:${attacker.address().port}`;
    try {
      const address = await login(6);
      const context = await browser.newContext();
      for (const p of Object.keys(pages)) {
        const page = await context.newPage();
        await page.goto(site + p);
        await sleep(1500);
      }
      await context.close();
      assert.deepEqual(await poll(l), { error: '', token: '' });
      // the player's own sign-in still goes through
      const page = await browser.newPage();
      await page.goto(address);
      await Promise.all([page.waitForURL(/\/auth\/done/), page.click('#as-2')]);
      assert.equal((await texts(page)).message, 'התחברת בהצלחה!');
      await page.close().catch(() => {});
      assert.deepEqual(await poll(l), { error: '', token: 'dev-player-noa' });
    } finally {
      attacker.close();
    }
  });
});
