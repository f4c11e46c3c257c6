// The forced launcher update overlay: a newer release covers the page; a
// self-update that fails shows the launcher's message and a retry.
import { test } from "node:test";
import assert from "node:assert/strict";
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
