// The forced launcher update overlay: a newer release covers the page; a
// self-update that fails shows the launcher's message and a retry; a real one
// replaces the launcher and the open page ends up on the new process.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { BINARY, FIRST_PORT, VERSION, request } from "../api/launcher.mjs";
import { NEXT, startCopied, zip } from "../api/copied_launcher.mjs";
import { control, openLauncher, screenshot, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const zeros = "0".repeat(64);
const newer = { version: "9.9.9", zipSha256: zeros, exeSha256: zeros, notes: "גרסה חדשה" };
const fill = (page) => page.locator("#lforce .prog > i").evaluate((e) => e.style.width);

test("no newer launcher, or no answer about it, shows nothing", async () => {
  for (const release of [null, { ...newer, version: "3.5.5" }, { ...newer, version: "3.5.4" }]) {
    await control("/__dev/launcher", { release });
    const page = await openLauncher(ctx.world);
    const asked = page.waitForResponse((r) => r.url().endsWith("/api/launcher-check"));
    await asked;
    await page.waitForTimeout(300);
    assert.equal(await shown(page, "lforce"), false, JSON.stringify(release));
    await page.context().close();
  }
});

test("a newer launcher forces the update; a failing self-update offers a retry with the same versions", async () => {
  await control("/__dev/launcher", { release: newer });
  const page = await openLauncher(ctx.world);
  await until(() => shown(page, "lforce"), "the overlay");
  assert.equal(await text(page, "lforceVer"), "3.5.5 → 9.9.9");
  await until(() => shown(page, "lforceRetry"), "the retry button", 30_000);
  const failed = await text(page, "lforceTxt");
  assert.match(failed, /^העדכון נכשל: .+/);
  assert.equal(await fill(page), "0%");
  await screenshot(page, "overlay-failed-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "overlay-failed-900x700");

  // the package download hangs a while, so the downloading state can be seen
  await control("/__dev/fault", { prefix: "/download", delayMs: 1500, times: 1 });
  await page.click("#lforceRetry");
  assert.equal(await text(page, "lforceTxt"), "מוריד את הגרסה החדשה…");
  assert.equal(await fill(page), "35%");
  assert.equal(await shown(page, "lforceRetry"), false);
  assert.equal(await text(page, "lforceVer"), "3.5.5 → 9.9.9");
  await screenshot(page, "overlay-downloading-900x700");
  await until(() => shown(page, "lforceRetry"), "the retry button again", 30_000);
  assert.match(await text(page, "lforceTxt"), /^העדכון נכשל: .+/);
  // the overlay covers everything: the main button cannot be reached
  const onTop = await page.evaluate(() => {
    const b = document.getElementById("mainBtn").getBoundingClientRect();
    return document.elementFromPoint(b.x + b.width / 2, b.y + b.height / 2)?.closest("#lforce") !== null;
  });
  assert.equal(onTop, true);
  await page.context().close();
});

async function launcherState() {
  const res = await request(FIRST_PORT, { path: "/api/state" });
  assert.equal(res.status, 200, res.text);
  return JSON.parse(res.text);
}

// Every state the overlay shows, kept in the tab's session storage so that the
// page's own reload does not lose it; also counts the loads of the page.
function recordOverlay() {
  const seen = JSON.parse(sessionStorage.getItem("overlay-seen") ?? "[]");
  sessionStorage.setItem("overlay-loads", String(Number(sessionStorage.getItem("overlay-loads") ?? 0) + 1));
  new MutationObserver(() => {
    const layer = document.getElementById("lforce");
    if (!layer || layer.hidden) return;
    const now = {
      ver: document.getElementById("lforceVer").textContent,
      txt: document.getElementById("lforceTxt").textContent,
      fill: layer.querySelector(".prog > i").style.width,
      retry: !document.getElementById("lforceRetry").hidden,
    };
    if (JSON.stringify(seen.at(-1)) === JSON.stringify(now)) return;
    seen.push(now);
    sessionStorage.setItem("overlay-seen", JSON.stringify(seen));
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["hidden", "style"] });
}

test(
  "a real self-update replaces the launcher and the open page reloads onto the new one",
  { skip: !fs.existsSync(NEXT) && `no newer launcher at ${NEXT}` },
  async () => {
    const next = fs.readFileSync(NEXT);
    const pkg = zip([{ name: "ZAVU.exe", data: next }]);
    const { release } = await control("/__dev/launcher", { zipBase64: pkg.toString("base64"), version: "3.6.0", notes: "new" });
    assert.equal(release.version, "3.6.0");

    await ctx.world.withoutLauncher(async () => {
      const copy = await startCopied(BINARY);
      const context = await ctx.world.browser.newContext({ viewport: { width: 1280, height: 780 } });
      let freed;
      try {
        await context.addInitScript(recordOverlay);
        const page = await context.newPage();
        const errors = [];
        page.on("pageerror", (e) => errors.push(e.message));
        // the answers of the launcher checks, of the old process and of the new
        const checks = [];
        page.on("response", async (r) => {
          if (r.url().endsWith("/api/launcher-check")) checks.push(await r.json().catch(() => null));
        });
        await page.goto(`http://127.0.0.1:${FIRST_PORT}/`);

        // the page may be between documents while it is asked
        const loads = () => page.evaluate(() => Number(sessionStorage.getItem("overlay-loads"))).catch(() => 0);
        await until(async () => (await loads()) === 2, "the page to reload onto the new launcher", 120_000).catch((e) => {
          throw new Error(`${e.message}; launcher output: ${copy.output}`);
        });
        // the reloaded page is served by the new process, which has nothing newer to offer
        await until(() => checks.length === 2, "the reloaded page's launcher check");
        assert.deepEqual(checks, [
          { available: true, current: VERSION, latest: "3.6.0", notes: "new" },
          { available: false, current: "3.6.0", latest: "3.6.0", notes: "new" },
        ]);
        await until(async () => (await text(page, "verLine"))?.startsWith("לאנצ'ר 3.6.0 · "), "the new version line");
        assert.equal(await shown(page, "lforce"), false);

        // the overlay went through download and restart without a failure, and
        // filled the bar just before the reload
        const seen = await page.evaluate(() => JSON.parse(sessionStorage.getItem("overlay-seen")));
        const ver = `${VERSION} → 3.6.0`;
        assert.deepEqual(seen, [
          { ver, txt: "מוריד את הגרסה החדשה…", fill: "35%", retry: false },
          { ver, txt: "מפעיל מחדש…", fill: "85%", retry: false },
          { ver, txt: "מפעיל מחדש…", fill: "100%", retry: false },
        ]);
        await screenshot(page, "overlay-updated-1280x780");

        const now = await launcherState();
        assert.equal(now.launcherVersion, "3.6.0");
        assert.equal(now.port, FIRST_PORT);
        assert.ok(fs.readFileSync(copy.exe).equals(next), "the new executable is in place");
        await until(() => copy.ended(), "the old launcher to end");
        assert.deepEqual({ code: copy.proc.exitCode, signal: copy.proc.signalCode }, { code: 0, signal: null });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
        freed = await copy.stop();
      }
      assert.ok(freed, "the relaunched launcher is gone");
    });
  },
);
