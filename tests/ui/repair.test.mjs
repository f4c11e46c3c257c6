// The settings page's repair and support summary against the real launcher:
// the button's states, the repair's progress and ending note on the play bar,
// and the summary copied (or shown) without the session token.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { control, openLauncher, screenshot, serverLog, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();
const TOKEN = "dev-player-noa";

const release = {
  version: "ui-2.0",
  files: [
    { path: "Game.exe", text: "#!/bin/sh\nexit 0\n" },
    ...[1, 2, 3].map((i) => ({ path: `web/pak${i}.bin`, base64: Buffer.alloc(300_000, i).toString("base64") })),
  ],
};

async function local(p) {
  const res = await fetch(ctx.world.url + p.slice(1), { method: "POST", headers: { "content-type": "application/json" }, body: "{}" });
  assert.ok(res.ok, `${p}: ${res.status}`);
  return res.json();
}

async function settled() {
  return until(async () => {
    const s = await (await fetch(ctx.world.url + "api/state")).json();
    return !["downloading", "repairing"].includes(s.progress.state) && s;
  }, "the run's end", 60_000);
}

const disabled = (page, id) => page.locator(`#${id}`).isDisabled();

test("repair from the settings page: the progress on the play bar, then the note; only the damaged file fetched", async () => {
  await local("/api/uninstall");
  await control("/__dev/release", release);
  const page = await openLauncher(ctx.world);
  await page.click('#nav button[data-p="settings"]');
  assert.equal(await text(page, "repair"), "תיקון התקנה");
  await until(async () => (await text(page, "verLine")) !== "", "the first state");
  assert.equal(await disabled(page, "repair"), true, "nothing installed");

  await page.click('#nav button[data-p="home"]');
  await until(async () => (await text(page, "mainBtn")) === "התקן" && !(await disabled(page, "mainBtn")), "the install offer");
  await page.click("#mainBtn");
  assert.equal((await settled()).progress.state, "done");
  await until(async () => !(await disabled(page, "repair")), "the repair enabled once installed");

  const damaged = path.join(ctx.world.launcher.installDir, "web/pak2.bin");
  const bytes = fs.readFileSync(damaged);
  bytes[1000] ^= 0xff;
  fs.writeFileSync(damaged, bytes);
  // a slow mend keeps the repair on screen long enough to look at
  await control("/__dev/fault", { prefix: "/game/blob/", delayMs: 1500 });
  const before = (await serverLog()).length;
  await page.click('#nav button[data-p="settings"]');
  await page.click("#repair");
  await until(async () => (await text(page, "pageTitle")) === "בית", "the home page");
  await until(async () => (await text(page, "mainBtn")) === "בודק…", "the repair on the play bar");
  assert.equal(await disabled(page, "mainBtn"), true);
  assert.equal(await disabled(page, "repair"), true, "no second repair while one runs");
  assert.match(await text(page, "stTitle"), /^בודק שלמות… \d+% · \d+\.\d MB מתוך \d+\.\d MB$/);
  assert.equal(await page.locator("#prog").isVisible(), true);
  await screenshot(page, "repair-running");
  await control("/__dev/faults/clear");
  await until(async () => (await text(page, "stTitle")).startsWith("נבדקו 4 קבצים · תוקנו 1 · "), "the ending note", 30_000);
  assert.equal(await text(page, "mainBtn"), "התחבר");
  await screenshot(page, "repair-done");
  const blobs = (await serverLog()).slice(before).filter((l) => l.startsWith("GET /game/blob/"));
  assert.equal(blobs.length, 1, blobs.join(", "));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the support summary is copied as text without the token; a refused clipboard shows it to select", async () => {
  const context = await ctx.world.browser.newContext({ viewport: { width: 1280, height: 780 }, permissions: ["clipboard-read", "clipboard-write"] });
  const page = await context.newPage();
  await page.goto(ctx.world.url + `#token=${TOKEN}`);
  await until(async () => (await page.evaluate(() => localStorage.getItem("keld_token"))) === TOKEN, "the stored token");
  await page.click('#nav button[data-p="settings"]');
  await page.click("#supportCopy");
  await until(async () => (await text(page, "supportMsg")).startsWith("הפרטים הועתקו"), "the copy");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.ok(copied.startsWith("ZAVU – פרטים לתמיכה\nלאנצ'ר: 3.5.5\n"), copied);
  assert.match(copied, new RegExp(`פורט: ${ctx.world.launcher.port}\n`));
  assert.ok(!copied.includes(TOKEN), "never the token");
  assert.equal(await page.locator("#supportText").isVisible(), false);
  await context.close();

  const refused = await openLauncher(ctx.world, { hash: `#token=${TOKEN}` });
  await refused.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException("denied", "NotAllowedError"));
  });
  await refused.click('#nav button[data-p="settings"]');
  await refused.click("#supportCopy");
  await until(() => refused.locator("#supportText").isVisible(), "the box to select");
  const shownText = await refused.locator("#supportText").inputValue();
  assert.ok(shownText.startsWith("ZAVU – פרטים לתמיכה"), shownText);
  assert.ok(!shownText.includes(TOKEN), "never the token");
  const selected = await refused.evaluate(() => {
    const box = document.getElementById("supportText");
    return box.selectionEnd - box.selectionStart;
  });
  assert.equal(selected, shownText.length, "the whole text is selected");
  assert.equal(await text(refused, "supportMsg"), "לא הצלחתי להעתיק – סמן את הטקסט שלמטה והעתק אותו");
  await screenshot(refused, "support-box");
  assert.deepEqual(refused.errors, []);
  await refused.context().close();
});
