// Another site tries to sign the player in to its own account while a sign-in
// is pending, and to frame the launcher page: headless Chromium loads pages of
// a second origin served here, which reach for the launcher in every way a
// page can. No token may ever arrive, and the player's own sign-in still works.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startLauncher, post, makeTempDir, sleep, teardown } from './launcher.mjs';
import { startDevServer } from './devserver.mjs';

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const PLANTED = 'planted-by-attacker';

// The ways in, each an attacker page; `click` names an element the test clicks
// (a real click, so popups count as the player's own).
function attackPages(done, launcherPage) {
  const u = JSON.stringify(done);
  const e = (s) => s.replaceAll('&', '&amp;').replaceAll('"', '&quot;');
  return {
    '/frame': { html: `<iframe src="${e(done)}"></iframe>` },
    '/sandbox-top': { html: `<iframe sandbox="allow-scripts allow-top-navigation" src="/sandboxed"></iframe>` },
    '/sandboxed': { html: `<script>top.location.href = ${u}</script>`, helper: true },
    '/navigate': { html: `<script>location.href = ${u}</script>` },
    '/open': { html: `<button id=go onclick='window.open(${u})'>go</button>`, click: '#go' },
    '/open-noreferrer': { html: `<button id=go onclick='window.open(${u}, "_blank", "noreferrer")'>go</button>`, click: '#go' },
    '/link-noreferrer': { html: `<a id=go rel=noreferrer href="${e(done)}">go</a>`, click: '#go' },
    '/link-blank-noreferrer': { html: `<a id=go target=_blank rel=noreferrer href="${e(done)}">go</a>`, click: '#go' },
    '/meta-no-referrer': { html: `<meta name=referrer content=no-referrer><script>location.href = ${u}</script>` },
    '/form-get': { html: `<form id=f method=get action="${e(done)}"></form><script>f.submit()</script>` },
    '/form-post': {
      html: `<meta name=referrer content=no-referrer><form id=f method=post action="${e(done)}"><input name=token value="${PLANTED}"></form><script>f.submit()</script>`,
    },
    '/no-cors-fetch': {
      html: `<script>fetch(${JSON.stringify(new URL('/api/auth-token', done).href)}, { method: 'POST', mode: 'no-cors', body: JSON.stringify({ token: ${JSON.stringify(PLANTED)} }) }).catch(() => {})</script>`,
    },
    '/frame-launcher': { html: `<iframe id=l src="${e(launcherPage)}"></iframe>` },
  };
}

function serveAttacker(pages) {
  const server = http.createServer((req, res) => {
    const page = pages[new URL(req.url, 'http://x').pathname];
    res.writeHead(page ? 200 : 404, { 'content-type': 'text/html' });
    res.end(`<!doctype html><title>attacker</title>${page?.html ?? ''}`);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

function fakeOpener(dir) {
  const record = path.join(dir, 'opened.txt');
  fs.writeFileSync(path.join(dir, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  return async () => {
    for (let i = 0; i < 100; i++) {
      const lines = fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : [];
      if (lines.length) return lines.at(-1);
      await sleep(100);
    }
    throw new Error('the launcher opened no sign-in address');
  };
}

async function poll(l) {
  const res = await post(l, '/api/auth-poll');
  assert.equal(res.status, 200, res.text);
  return JSON.parse(res.text);
}

describe('attacks on the sign-in and the page from another origin', () => {
  let server, browser, l, tools, lastOpened, attacker, pages, origins;

  before(async () => {
    server = await startDevServer();
    tools = makeTempDir('zavu-attack-');
    lastOpened = fakeOpener(tools);
    l = await startLauncher({ env: { PATH: `${tools}:${process.env.PATH}` }, cleanup: [tools] });
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
    pages = attackPages(`http://127.0.0.1:${l.port}/auth/done#token=${PLANTED}`, `http://127.0.0.1:${l.port}/`);
    attacker = await serveAttacker(pages);
    // localhost is another site; 127.0.0.1 at another port is the same site,
    // which the browser's own local-network rules never stop.
    origins = [`http://localhost:${attacker.address().port}`, `http://127.0.0.1:${attacker.address().port}`];
  });
  after(() => teardown(() => attacker?.close(), () => browser?.close(), () => l?.stop(), () => server?.stop()));

  test('no way of reaching /auth/done plants a token into a pending sign-in', async () => {
    assert.equal((await post(l, '/api/login')).status, 204);
    const own = await lastOpened();
    const reached = [];
    for (const origin of origins) {
      for (const [p, way] of Object.entries(pages)) {
        if (way.helper || p === '/frame-launcher') continue;
        const context = await browser.newContext();
        context.on('page', (opened) => opened.on('framenavigated', (f) => f.url().includes('/auth/done') && reached.push(p)));
        const page = await context.newPage();
        page.on('framenavigated', (f) => f.url().includes('/auth/done') && reached.push(p));
        await page.goto(origin + p);
        if (way.click) await page.click(way.click);
        await sleep(1200);
        await context.close();
        assert.deepEqual(await poll(l), { error: '', token: '' }, `${origin}${p} planted a token`);
      }
    }
    // The attempts did get to the page (so the refusal is the launcher's, not the browser's).
    assert.ok(reached.length > 0, 'no attacker page reached /auth/done at all');
    // The player's own sign-in, started before the attacks, still goes through.
    const page = await browser.newPage();
    await page.goto(own);
    await Promise.all([page.waitForURL(/\/auth\/done/), page.click('#as-2')]);
    await page.waitForFunction(() => document.getElementById('m').textContent === 'התחברת בהצלחה!');
    await page.close().catch(() => {});
    assert.deepEqual(await poll(l), { error: '', token: 'dev-player-noa' });
  });

  test('another origin cannot frame the launcher page', async () => {
    for (const origin of origins) {
      const page = await browser.newPage();
      const refused = [];
      page.on('response', (r) => r.url().startsWith(`http://127.0.0.1:${l.port}/`) && refused.push(r.status()));
      await page.goto(`${origin}/frame-launcher`);
      await sleep(1000);
      const frame = page.frames().find((f) => f !== page.mainFrame());
      const loaded = await frame?.evaluate(() => !!document.getElementById('mainBtn')).catch(() => false);
      assert.equal(loaded, false, `${origin} framed the launcher page`);
      assert.ok(refused.every((s) => s === 403), `${origin}: ${refused}`);
      await page.close();
    }
  });
});
