// The play bar's flows against the real launcher and the devserver: install,
// sign-in through the devserver's sign-in page, play, name change, uninstall,
// a 401 that signs the page out, a server outage that heals by itself, and
// sign-ins that fail or never finish.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { BINARY, WINE } from "../api/launcher.mjs";
import { formatMB } from "../../ui/src/text.js";
import { control, openLauncher, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const label = (page) => text(page, "mainBtn");
const offer = (page, want) => until(async () => (await label(page)) === want && !(await page.locator("#mainBtn").isDisabled()), `the offer ${want}`, 60_000);

// Follows the address the launcher gave the stand-in browser and picks a player.
async function finishSignIn(pick) {
  const before = ctx.world.opened().length;
  return async () => {
    const address = await until(() => ctx.world.opened()[before], "the sign-in address");
    assert.match(address, new RegExp(`^http://127\\.0\\.0\\.1:47300/auth/discord\\?port=${ctx.world.launcher.port}&state=[0-9a-f]{32}$`));
    const browserPage = await ctx.world.browser.newPage();
    await browserPage.goto(address);
    await browserPage.click(`#${pick}`);
    await browserPage.waitForURL(/\/auth\/done/);
    return browserPage;
  };
}

// A Game.exe this machine can run and whose end the launcher sees: under Wine a
// script would run outside Wine's processes, so the Windows sample game is used.
const windowsGame = path.join(path.dirname(BINARY), "tools", "samplegame", "Game.exe");
const game = WINE ? { path: "Game.exe", base64: fs.readFileSync(windowsGame).toString("base64") } : { path: "Game.exe", text: "#!/bin/sh\nexit 0\n" };
// ... in a few files so the bar moves.
const release = {
  version: "ui-1.0",
  files: [game, ...[1, 2, 3].map((i) => ({ path: `web/pak${i}.bin`, base64: Buffer.alloc(400_000, i).toString("base64") }))],
};
const releaseBytes = 1_200_000 + (WINE ? fs.statSync(windowsGame).size : 18);

test("install from the main button with the progress bar, then sign in from it and play", async () => {
  await control("/__dev/release", release);
  const page = await openLauncher(ctx.world);
  await offer(page, "התקן");
  // The first offer may still be the last check's; wait for this release's size.
  const total = formatMB(releaseBytes);
  await until(async () => (await text(page, "stTitle")) === `הורדה של ${total}`, "the offer's size");
  // slow blobs keep the download visible long enough to look at
  await control("/__dev/fault", { prefix: "/game/blob/", delayMs: 700 });
  await page.click("#mainBtn");
  await until(async () => (await label(page)) === "מוריד…", "the download");
  assert.equal(await page.locator("#mainBtn").isDisabled(), true);
  assert.equal(await shown(page, "prog"), true);
  const titles = new Set();
  const widths = new Set();
  // one snapshot per look: the download may end between two separate reads
  const look = () => page.evaluate(() => ({
    label: document.getElementById("mainBtn").textContent,
    title: document.getElementById("stTitle").textContent,
    width: document.querySelector("#prog > i").style.width,
  }));
  for (let now = await look(); now.label === "מוריד…"; now = await look()) {
    titles.add(now.title);
    widths.add(now.width);
    await page.waitForTimeout(150);
  }
  for (const t of titles) assert.match(t, /^מוריד \d+% · \d+\.\d MB מתוך \d+\.\d MB$/);
  assert.ok([...titles].some((t) => t.endsWith(`מתוך ${total}`)), [...titles].join(" | "));
  assert.ok(widths.size >= 2, `the bar moved: ${[...widths]}`);
  await control("/__dev/faults/clear");
  await offer(page, "התחבר");
  assert.equal(await page.locator("#mainBtn").getAttribute("class"), "login");
  assert.equal(await text(page, "stTitle"), "המשחק מעודכן · התחבר עם Discord כדי לשחק");
  assert.equal(await shown(page, "prog"), false);

  const follow = await finishSignIn("as-2");
  await page.click("#mainBtn");
  await until(async () => (await text(page, "loginTop")) === "ממשיכים בדפדפן…", "the waiting button");
  assert.equal(await page.locator("#loginTop").isDisabled(), true);
  const browserPage = await follow();
  await until(() => shown(page, "userBox"), "the signed-in header", 30_000);
  // the toast follows the whole refresh, a moment after the header shows
  await until(async () => (await text(page, "toast")) === "התחברת!", "the signed-in toast");
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), "dev-player-noa");
  await browserPage.close();
  assert.equal(await label(page), "שחק");
  assert.equal(await page.locator("#mainBtn").getAttribute("class"), "");
  await page.click("#mainBtn");
  await until(async () => (await text(page, "stTitle")) === "המשחק נפתח בחלון נפרד…" || (await text(page, "stSub")), "the game start");
  assert.equal(await text(page, "stSub"), "", "no refusal");
  assert.equal(await text(page, "stTitle"), "המשחק נפתח בחלון נפרד…");
  assert.equal(await text(page, "verLine"), "לאנצ'ר 3.5.5 · משחק ui-1.0");

  // uninstall is refused while the started game runs; under Wine it may take a while to close
  await offer(page, "שחק");
  // uninstall: the first click only arms the button
  await page.click('#nav button[data-p="settings"]');
  await page.click("#uninstall");
  assert.equal(await text(page, "uninstall"), "לחץ שוב לאישור");
  assert.equal(await page.locator("#uninstall").getAttribute("data-sure"), "1");
  assert.equal(await label(page), "שחק", "nothing else happened");
  await page.click('#nav button[data-p="home"]');
  await page.click('#nav button[data-p="settings"]');
  assert.equal(await text(page, "uninstall"), "לחץ שוב לאישור", "the mark survives page switches");
  // the mark falls back after 5 s (feedback.test.mjs checks it on the fake clock); a slow run arms it again
  if ((await page.locator("#uninstall").getAttribute("data-sure")) !== "1") await page.click("#uninstall");
  await page.click("#uninstall");
  await until(async () => (await text(page, "pageTitle")) === "בית", "the home page");
  await offer(page, "התקן");
  assert.equal(await text(page, "stTitle"), `הורדה של ${total}`);
  assert.equal(await text(page, "uninstall"), "הסר התקנה");
  assert.equal(await page.locator("#uninstall").getAttribute("data-sure"), "");
  await page.context().close();
});

test("signing out while the profile refresh is on its way keeps the page signed out", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", clock: true });
  await until(() => shown(page, "profileBox"), "the profile box");
  await control("/__dev/fault", { path: "/api/me", delayMs: 1500, times: 1 });
  await page.clock.runFor(30_000);
  await page.waitForTimeout(300);
  await page.click("#logoutBtn");
  assert.equal(await shown(page, "userBox"), false);
  // the late answer arrives and must not bring the signed-in view back
  await page.waitForTimeout(2_000);
  assert.equal(await shown(page, "userBox"), false);
  assert.equal(await shown(page, "loginTop"), true);
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  await page.context().close();
});

test("a banned account gets its banner and stays signed out", async () => {
  const page = await openLauncher(ctx.world);
  await until(async () => !(await page.locator("#mainBtn").isDisabled()) && (await text(page, "stTitle")) !== "בודק עדכונים…", "the offer");
  const follow = await finishSignIn("as-4");
  await page.click("#loginTop");
  const browserPage = await follow();
  await until(() => shown(page, "loginErr"), "the banner", 30_000);
  assert.equal(await text(page, "loginErr"), "החשבון חסום.");
  await until(async () => !(await page.locator("#loginTop").isDisabled()), "the idle button");
  assert.equal(await text(page, "loginTop"), "התחבר עם Discord");
  assert.equal(await shown(page, "userBox"), false);
  await browserPage.close();
  await page.context().close();
});

test("a sign-in never finished ends after 10 minutes with the button idle and no message", async () => {
  const page = await openLauncher(ctx.world, { clock: true });
  await until(async () => (await text(page, "cfState")) === "שרת: מחובר", "the start-up");
  await page.click("#loginTop");
  await until(async () => (await text(page, "loginTop")) === "ממשיכים בדפדפן…", "the waiting button");
  await page.clock.runFor(599_000);
  assert.equal(await page.locator("#loginTop").isDisabled(), true, "still waiting before the deadline");
  await page.clock.runFor(3_000);
  await until(async () => !(await page.locator("#loginTop").isDisabled()), "the idle button");
  assert.equal(await text(page, "loginTop"), "התחבר עם Discord");
  assert.equal(await shown(page, "loginErr"), false);
  assert.ok(!(await page.locator("#toast").getAttribute("class")), "no toast");
  await page.context().close();
});

test("a 401 from the server signs the page out: from the 30 s refresh and from any call", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", clock: true });
  await until(() => shown(page, "profileBox"), "the profile box");
  await control("/__dev/profile", { token: "dev-player-noa", coins: 99999 });
  await page.clock.runFor(30_000);
  await until(async () => (await text(page, "coins")) === "99,999", "the refreshed coins");
  await control("/__dev/fault", { path: "/api/me", status: 401, body: '{"error":"unauthorized"}', times: 1 });
  await page.clock.runFor(30_000);
  await until(async () => !(await shown(page, "userBox")), "the signed-out header");
  assert.equal(await shown(page, "loginTop"), true);
  assert.equal(await shown(page, "profileBox"), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  await page.context().close();

  const other = await openLauncher(ctx.world, { hash: "#token=dev-player-itai" });
  await until(() => shown(other, "profileBox"), "the profile box");
  await control("/__dev/fault", { path: "/api/name", status: 401, body: '{"error":"פג תוקף ההתחברות"}', times: 1 });
  await other.click('#nav button[data-p="settings"]');
  await other.fill("#newName", "Itai_x");
  await other.click("#saveName");
  await until(async () => (await text(other, "nameMsg")) === "פג תוקף ההתחברות", "the message");
  assert.equal(await shown(other, "userBox"), false);
  assert.equal(await other.evaluate(() => localStorage.getItem("keld_token")), null);
  await other.context().close();
});

test("a game-server outage keeps the session with a retry banner until the server is back; a 401 still ends the session", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", clock: true });
  await until(async () => (await text(page, "gsState")) === "שרת משחקים: פעיל", "the signed-in status");
  await ctx.world.withoutDevServer(async () => {
    await page.clock.runFor(30_000);
    await until(async () => (await text(page, "cfState")) === "שרת: לא זמין", "the failed refresh");
    await until(() => shown(page, "offBanner"), "the outage banner");
    assert.match(await text(page, "offText"), /^אין חיבור לשרת · מנסה שוב בעוד \d+ שניות$/);
    // still signed in: the last profile stays, and nothing offers a sign-in
    assert.equal(await shown(page, "userBox"), true);
    assert.equal(await shown(page, "loginTop"), false);
    assert.notEqual(await page.locator("#mainBtn").getAttribute("class"), "login");
    assert.equal(await text(page, "gsState"), "שרת משחקים: פעיל", "the last known line stays");
    assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), "dev-player-noa");
  });
  await page.clock.runFor(30_000);
  await until(async () => !(await shown(page, "offBanner")), "the banner gone without a reload");
  await until(async () => (await text(page, "gsState")) === "שרת משחקים: פעיל", "the game-server line");
  assert.equal(await text(page, "cfState"), "שרת: מחובר");
  assert.equal(await shown(page, "profileBox"), true);

  await control("/__dev/fault", { path: "/api/me", status: 401, body: '{"error":"unauthorized"}', times: 1 });
  await page.clock.runFor(30_000);
  await until(async () => !(await shown(page, "userBox")), "the signed-out view");
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  const asked = async () => (await fetch("http://127.0.0.1:47300/__dev/log").then((r) => r.json())).log.filter((e) => e.path === "/api/me").length;
  const before = await asked();
  await page.clock.runFor(60_000);
  await page.waitForTimeout(300);
  assert.equal(await asked(), before, "no refresh without a token");
  await page.context().close();
});

test("the in-game name: local refusals, the server's refusal, a trimmed valid name", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-itai" });
  await until(() => shown(page, "profileBox"), "the profile box");
  await page.click('#nav button[data-p="settings"]');
  assert.equal(await page.inputValue("#newName"), "Itai");
  const cases = [
    ["ab", "msg bad", "אנגלית, מספרים ו-_ בלבד (3–16)"],
    ["איתי", "msg bad", "אנגלית, מספרים ו-_ בלבד (3–16)"],
    ["it ai", "msg bad", "אנגלית, מספרים ו-_ בלבד (3–16)"],
    ["noa", "msg bad", "השם כבר תפוס"],
    ["  Itai_2024  ", "msg good", "השם עודכן"],
  ];
  for (const [name, cls, message] of cases) {
    await page.fill("#newName", name);
    const before = (await fetch("http://127.0.0.1:47300/__dev/log").then((r) => r.json())).log.length;
    await page.click("#saveName");
    await until(async () => (await text(page, "nameMsg")) === message, `${name}: ${message}`);
    assert.equal(await page.locator("#nameMsg").getAttribute("class"), cls, name);
    const log = (await fetch("http://127.0.0.1:47300/__dev/log").then((r) => r.json())).log.slice(before);
    const sent = log.some((e) => e.method === "POST" && e.path === "/api/name");
    assert.equal(sent, !cls.includes("bad") || message === "השם כבר תפוס", `${name}: sent to the server`);
  }
  assert.equal(await text(page, "uname"), "Itai_2024");
  await page.click('#nav button[data-p="home"]');
  await page.click('#nav button[data-p="settings"]');
  assert.equal(await page.inputValue("#newName"), "Itai_2024");
  await page.click("#logoutBtn").catch(() => {});
  await page.context().close();
});
