// A download the player controls, in the page: the speed setting, pause and
// "continue", the title while a run goes, missing room and the running game.
import { test } from "node:test";
import assert from "node:assert/strict";
import { bytes } from "../api/install_helpers.mjs";
import { control, openLauncher, screenshot, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const offerShown = (page) => until(async () => !(await page.locator("#mainBtn").isDisabled()) && (await text(page, "stTitle")) !== "בודק עדכונים…", "the play bar's offer");
const localState = async (world) => (await fetch(`${world.url}api/state`)).json();

test("the speed setting, a pause and continue, and the title while the run goes", async () => {
  await control("/__dev/release", {
    version: "2.0.0",
    files: [
      { path: "Game.exe", text: "MZ paused" },
      { path: "data/big.pak", base64: bytes("ui-pause", 12_000_000).toString("base64") },
    ],
  });
  const page = await openLauncher(ctx.world);
  await offerShown(page);
  const pageTitle = await page.title();

  await page.click('#nav button[data-p="settings"]');
  const options = await page.locator("#speedLimit option").allTextContents();
  assert.deepEqual(options, ["ללא הגבלה", "1 MB/s", "2 MB/s", "5 MB/s", "10 MB/s", "20 MB/s"]);
  await page.selectOption("#speedLimit", "2000000");
  await until(async () => (await localState(ctx.world)).limit === 2_000_000, "the limit in the launcher");
  await page.click('#nav button[data-p="home"]');

  await page.click("#mainBtn");
  await until(async () => /^\d+% · ZAVU$/.test(await page.title()), "the percent in the title");
  await until(() => shown(page, "pauseBtn"), "the pause button");
  await until(async () => /^קובץ \d מתוך 2( · נותרו \d+ (שניות|דקות))?$/.test(await text(page, "stRun")), "the file count");
  assert.match(await text(page, "stTitle"), /^מוריד \d+% · \d+\.\d MB מתוך 12\.0 MB$/);
  await screenshot(page, "download-running-1280x780");
  await page.click("#pauseBtn");
  await until(async () => (await text(page, "mainBtn")) === "המשך", "the continue offer");
  assert.match(await text(page, "stTitle"), /^ההורדה הושהתה · \d+\.\d MB מתוך 12\.0 MB$/);
  assert.equal(await shown(page, "pauseBtn"), false);
  assert.equal(await shown(page, "stRun"), false);
  assert.equal(await shown(page, "prog"), true, "the bar stays where the run stopped");
  assert.equal(await page.title(), pageTitle);
  await screenshot(page, "download-paused-1280x780");

  await page.click('#nav button[data-p="settings"]');
  assert.equal(await page.inputValue("#speedLimit"), "2000000", "the setting shows the launcher's limit");
  await page.selectOption("#speedLimit", "0");
  await until(async () => (await localState(ctx.world)).limit === 0, "no limit");
  await page.click('#nav button[data-p="home"]');
  await page.click("#mainBtn");
  await until(async () => (await text(page, "mainBtn")) === "התחבר", "the installed game", 60_000);
  assert.equal(await page.title(), pageTitle);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("missing room shows before the click", async () => {
  const page = await openLauncher(ctx.world, { hash: "" });
  // The launcher's own answers, with a disk that has 1 MB left.
  await page.route("**/api/check", async (route) => {
    const res = await route.fetch();
    const state = await res.json();
    state.progress.diskFree = 1_000_000;
    state.progress.diskNeed = 5_000_000;
    await route.fulfill({ response: res, json: state });
  });
  await page.evaluate(() => fetch("/api/uninstall", { method: "POST", headers: { "content-type": "application/json" }, body: "{}" }));
  await page.reload();
  await until(async () => (await text(page, "stSub")) === "אין מספיק מקום בדיסק · חסר 4.0 MB", "the missing room").catch(async (e) => {
    throw new Error(`${e.message}: ${await text(page, "stTitle")} / ${await text(page, "stSub")}`);
  });
  assert.equal(await page.locator("#stSub").getAttribute("class"), "bad");
  await screenshot(page, "home-missing-room-1280x780");
  await page.context().close();
});

test("while the game runs the button says so and offers nothing", async () => {
  await control("/__dev/release/sample");
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa" });
  await offerShown(page);
  if ((await text(page, "mainBtn")) !== "שחק") {
    await page.click("#mainBtn");
    await until(async () => (await text(page, "mainBtn")) === "שחק", "the installed game", 60_000);
  }
  await page.click("#mainBtn");
  await until(async () => (await text(page, "mainBtn")) === "המשחק פועל", "the running game").catch(async (e) => {
    throw new Error(`${e.message}: ${await text(page, "mainBtn")} / ${await text(page, "stTitle")} / ${await text(page, "stSub")}`);
  });
  assert.equal(await page.locator("#mainBtn").isDisabled(), true);
  await screenshot(page, "home-game-running-1280x780");
  // The sample game stays 3 s; then play is offered again.
  await until(async () => (await text(page, "mainBtn")) === "שחק", "play again", 30_000);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
