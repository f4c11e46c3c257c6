// Shared set-up of the browser tests: the devserver on 47300, a launcher with
// KELD_NO_BROWSER=1 (tests/api/launcher.mjs, ZAVU_LAUNCHER picks the binary),
// a stand-in default-browser program that records the addresses it is asked
// to open, and headless Chromium driven by playwright-core.
// Run with: node --test --test-concurrency=1 tests/ui/
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, beforeEach } from "node:test";
import { chromium } from "playwright-core";
import { createDevServer } from "../../tools/devserver/server.mjs";
import { REPO, makeTempDir, sleep, startLauncher, teardown } from "../api/launcher.mjs";
import { chooseSampleGame } from "../api/devserver.mjs";

export const DEV_PORT = 47300;
export const SHOTS = path.join(REPO, "build", "screenshots");

async function devServer() {
  // under Wine the release must carry the Windows sample game, whose end the launcher can see
  chooseSampleGame();
  for (let i = 0; ; i++) {
    try {
      return await createDevServer({ port: DEV_PORT });
    } catch (e) {
      // another suite may still hold the port for a while
      if (e.code !== "EADDRINUSE" || i >= 120) throw e;
      await sleep(1000);
    }
  }
}

// A program named like the system's URL opener that only writes down its argument.
function standInBrowser() {
  const dir = makeTempDir("zavu-ui-bin-");
  const log = path.join(dir, "opened.txt");
  fs.writeFileSync(log, "");
  const script = `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`;
  for (const name of ["xdg-open", "sensible-browser"]) fs.writeFileSync(path.join(dir, name), script, { mode: 0o755 });
  return { dir, opened: () => fs.readFileSync(log, "utf8").split("\n").filter(Boolean) };
}

// Reports every securitypolicyviolation of every page of the browser into `sink`:
// a page that needs something the launcher's policy forbids fails its test.
function watchPolicy(browser, sink) {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.exposeBinding("__zavuPolicyViolation", ({ page }, what) => sink.push(`${page?.url()}: ${what}`));
    await context.addInitScript(() => {
      document.addEventListener(
        "securitypolicyviolation",
        (e) => window.__zavuPolicyViolation(`${e.effectiveDirective} blocked ${e.blockedURI || "inline"} at ${e.sourceFile}:${e.lineNumber}`),
        true,
      );
    });
    return context;
  };
  browser.newPage = async (options) => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.once("close", () => context.close().catch(() => {}));
    return page;
  };
}

export async function startWorld() {
  const dev = await devServer();
  const bin = standInBrowser();
  const ownLauncher = () => startLauncher({ env: { PATH: `${bin.dir}:${process.env.PATH}` } });
  let launcher;
  try {
    launcher = await ownLauncher();
  } catch (e) {
    await dev.close();
    fs.rmSync(bin.dir, { recursive: true, force: true });
    throw e;
  }
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });
  const policyViolations = [];
  watchPolicy(browser, policyViolations);
  const world = {
    dev,
    launcher,
    browser,
    // Content-Security-Policy violations reported by any page since the last check.
    policyViolations,
    url: launcher.url,
    opened: bin.opened,
    binDir: bin.dir, // first on the launcher's PATH: stand-in programs go here
    control: (p, body = {}) => control(p, body),
    // Runs fn with the world's launcher stopped, so that fn can have its port,
    // and starts a fresh one afterwards.
    async withoutLauncher(fn) {
      await world.launcher.stop();
      try {
        return await fn();
      } finally {
        world.launcher = await ownLauncher();
        world.url = world.launcher.url;
      }
    },
    // Runs fn with the game server stopped and starts a fresh one afterwards.
    async withoutDevServer(fn) {
      await world.dev.close();
      try {
        return await fn();
      } finally {
        world.dev = await devServer();
      }
    },
    stop: () =>
      teardown(
        () => browser.close(),
        () => world.launcher.stop(),
        () => world.dev.close(),
        () => fs.rmSync(bin.dir, { recursive: true, force: true }),
      ),
  };
  return world;
}

export async function control(p, body = {}) {
  const res = await fetch(`http://127.0.0.1:${DEV_PORT}${p}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${p}: ${res.status}`);
  return res.json();
}

// A fresh browser context (own storage) on the launcher page; hash is the
// fragment to open it with, clock installs the fake clock before any script runs
// (true, or the options of page.clock.install such as {time}).
export async function openLauncher(world, { hash = "", viewport = { width: 1280, height: 780 }, reducedMotion, clock = false } = {}) {
  const context = await world.browser.newContext({ viewport, reducedMotion });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (clock) await page.clock.install(clock === true ? undefined : clock);
  await page.goto(world.url + hash);
  page.errors = errors;
  return page;
}

export async function screenshot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}

// Polls until fn() gives a truthy value.
export async function until(fn, what, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The requests the devserver saw since the last reset, as "METHOD /path".
export async function serverLog() {
  const { log } = await fetch(`http://127.0.0.1:${DEV_PORT}/__dev/log`).then((r) => r.json());
  return log.map((e) => `${e.method} ${e.path}`);
}

// A call to the devserver's game API as one of the seeded players.
export async function asPlayer(token, method, p, body) {
  const res = await fetch(`http://127.0.0.1:${DEV_PORT}${p}`, {
    method,
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${p}: ${res.status}`);
  return res.json();
}

export const text = (page, id) => page.locator(`#${id}`).textContent();
export const shown = (page, id) => page.locator(`#${id}`).isVisible();

// The hooks every browser test file shares: one world for the file, reset
// before each test. The world is ready in `ctx.world` once the tests run.
export function useWorld() {
  const ctx = { world: null };
  before(async () => {
    ctx.world = await startWorld();
  });
  after(async () => {
    await ctx.world?.stop();
  });
  beforeEach(async () => {
    await control("/__dev/reset");
  });
  afterEach(() => {
    const seen = ctx.world?.policyViolations.splice(0) ?? [];
    if (seen.length) throw new Error(`content security policy violations:\n${seen.join("\n")}`);
  });
  return ctx;
}
