// The friends page against the real launcher and the devserver: two players
// befriending each other from their own pages, local name refusals, presence,
// the 20 s refresh, the signed-out view and screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import { asPlayer, control, openLauncher, screenshot, serverLog, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const signedIn = (page) => until(() => shown(page, "profileBox"), "the signed-in view");

async function friendsPage(token, options = {}) {
  const page = await openLauncher(ctx.world, { hash: `#token=${token}`, ...options });
  await signedIn(page);
  await page.click('#nav button[data-p="friends"]');
  return page;
}

// One line per row: its classes, then its texts and buttons.
const rows = (page, list) =>
  page.locator(`#${list} > *`).evaluateAll((els) =>
    els.map((el) => [el.className, ...[...el.querySelectorAll("b, span, button, p")].map((x) => x.textContent)].join(" | ")),
  );

test("a request from one player's page, accepted on the other's, then removed", async () => {
  const noa = await friendsPage("dev-player-noa");
  await until(async () => (await text(noa, "fList")) === "עוד אין לך חברים.", "the empty list");
  const itai = await friendsPage("dev-player-itai", { clock: true });
  await until(async () => (await text(itai, "fList")) === "עוד אין לך חברים.", "Itai's empty list");
  assert.equal(await shown(itai, "fReqTitle"), false);

  await noa.fill("#fName", "Itai");
  await noa.click("#fAdd");
  await until(async () => (await text(noa, "fMsg")) === "הבקשה נשלחה", "the sent message");
  assert.equal(await noa.inputValue("#fName"), "");
  assert.equal(await noa.locator("#fMsg").getAttribute("class"), "msg good");
  assert.deepEqual(await rows(noa, "fList"), ["frow | Itai | ממתין לאישור | בטל"]);

  // Itai's page finds the request at its next 20 s refresh
  await itai.clock.runFor(20_000);
  await until(() => shown(itai, "fReqTitle"), "the requests heading");
  assert.deepEqual(await rows(itai, "fReqs"), ["frow | Noa | אשר | דחה"]);
  assert.equal(await text(itai, "fList"), "עוד אין לך חברים.", "no friends yet, even with a request");
  await itai.click('#fReqs button[data-facc="2"]');
  await until(async () => !(await shown(itai, "fReqTitle")), "the request gone");
  assert.deepEqual(await rows(itai, "fList"), ["frow | Noa | לא מחובר | הסר"]);
  assert.equal(await itai.locator("#fReqs > *").count(), 0);

  // Noa's page sees the friendship on its next entry
  await noa.click('#nav button[data-p="home"]');
  await noa.click('#nav button[data-p="friends"]');
  await until(async () => (await rows(noa, "fList"))[0] === "frow | Itai | לא מחובר | הסר", "Noa's friend row");
  await noa.click('#fList button[data-frm="3"]');
  await until(async () => (await text(noa, "fList")) === "עוד אין לך חברים.", "the friend removed");
  await itai.clock.runFor(20_000);
  await until(async () => (await text(itai, "fList")) === "עוד אין לך חברים.", "removed on the other side too");

  // a refusal of the server: a bad toast
  await noa.fill("#fName", "Itai");
  await noa.click("#fAdd");
  await until(async () => (await itai.locator("#fReqs > *").count()) > 0 || (await itai.clock.runFor(20_000), false), "the new request");
  await asPlayer("dev-player-noa", "POST", "/api/friends/remove", { id: "3" });
  await itai.click('#fReqs button[data-facc="2"]');
  await until(async () => (await itai.locator("#toast").getAttribute("class")) === "on bad", "the bad toast");
  assert.equal(await text(itai, "toast"), "אין בקשה כזאת");
  assert.deepEqual([...noa.errors, ...itai.errors], []);
  await noa.context().close();
  await itai.context().close();
});

test("names refused on the page, a trimmed name sent, and the server's refusal in the message line", async () => {
  const page = await friendsPage("dev-player-noa");
  assert.equal(await page.locator("#fName").getAttribute("maxlength"), "16");
  const cases = [
    ["ab", "שם משתמש באנגלית, 3–16 תווים", false, "msg bad"],
    ["a".repeat(17), "שם משתמש באנגלית, 3–16 תווים", false, "msg bad"],
    ["נועה", "שם משתמש באנגלית, 3–16 תווים", false, "msg bad"],
    ["Nobody", "אין שחקן בשם הזה", true, "msg bad"],
    ["  Itai  ", "הבקשה נשלחה", true, "msg good"],
  ];
  for (const [name, message, sent, colour] of cases) {
    // set directly: the 17-letter case goes past the field's own limit
    await page.locator("#fName").evaluate((el, v) => (el.value = v), name);
    await page.evaluate(() => (document.getElementById("fMsg").textContent = ""));
    const before = (await serverLog()).length;
    await page.click("#fAdd");
    await until(async () => (await text(page, "fMsg")) === message, `${name}: ${message}`);
    assert.equal(await page.locator("#fMsg").getAttribute("class"), colour, name);
    const adds = (await serverLog()).slice(before).filter((e) => e === "POST /api/friends/add");
    assert.equal(adds.length, sent ? 1 : 0, `${name}: sent`);
  }
  assert.deepEqual(await rows(page, "fList"), ["frow | Itai | ממתין לאישור | בטל"], "sent without the blanks");
  await page.context().close();
});

test("presence: rows and dots for online, playing and both, and screenshots", async () => {
  await asPlayer("dev-player-itai", "POST", "/api/friends/add", { name: "Noa" });
  await asPlayer("dev-player-noa", "POST", "/api/friends/accept", { id: "3" });
  await asPlayer("dev-admin-token", "POST", "/api/friends/add", { name: "Noa" });
  await asPlayer("dev-player-noa", "POST", "/api/friends/accept", { id: "1" });
  const cases = [
    // [Itai's presence, Admin's presence, rows in the server's order]
    [{ online: false, playing: false }, { online: true, playing: false }, ["frow on | Admin | מחובר | הסר", "frow | Itai | לא מחובר | הסר"]],
    [{ online: false, playing: true }, { online: false, playing: false }, ["frow play | Itai | במשחק | הסר", "frow | Admin | לא מחובר | הסר"]],
    [{ online: true, playing: true }, { online: true, playing: false }, ["frow play | Itai | במשחק | הסר", "frow on | Admin | מחובר | הסר"]],
  ];
  const page = await friendsPage("dev-player-noa", { clock: true });
  for (const [itai, admin, want] of cases) {
    await control("/__dev/presence", { name: "Itai", ...itai });
    await control("/__dev/presence", { name: "Admin", ...admin });
    await page.clock.runFor(20_000);
    await until(async () => JSON.stringify(await rows(page, "fList")) === JSON.stringify(want), want.join(", "));
  }
  const dots = await page.locator("#fList .fdot").evaluateAll((els) => els.map((el) => getComputedStyle(el).backgroundColor));
  assert.deepEqual(dots, ["rgb(255, 201, 51)", "rgb(76, 255, 143)"]);
  // an incoming and an outgoing request beside the friends, for the pictures
  const players = ctx.world.dev.dev.state.players;
  players.push({ ...players[2], id: "5", name: "Dana_Long_Name16", token: "t-dana", owned: [] }, { ...players[2], id: "6", name: "Yoav", token: "t-yoav", owned: [] });
  await asPlayer("t-dana", "POST", "/api/friends/add", { name: "Noa" });
  await page.fill("#fName", "Yoav");
  await page.click("#fAdd");
  await until(async () => (await rows(page, "fList")).length === 3, "the outgoing request");
  await until(async () => (await rows(page, "fReqs")).length === 1, "the incoming request");
  await screenshot(page, "friends-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "friends-900x700");
  const overflow = await page.evaluate(() => [...document.querySelectorAll(".frow")].some((r) => r.scrollWidth > r.clientWidth + 1));
  assert.equal(overflow, false, "rows fit");
  await page.context().close();
});

test("the 20 s refresh runs on the friends page only; the 30 s account refresh reloads the requests everywhere", async () => {
  const page = await friendsPage("dev-player-noa", { clock: true });
  const loads = async () => (await serverLog()).filter((e) => e === "GET /api/friends").length;
  // the start-up's refresh and the entry
  await until(async () => (await loads()) === 2, "the loads of start-up and entry");
  await page.clock.runFor(19_000);
  await page.waitForTimeout(200);
  const early = await loads();
  assert.ok(early <= 3, "at most the account refresh before 20 s");
  let n = await loads();
  await page.clock.runFor(60_000);
  await until(async () => (await loads()) === n + 5, "three 20 s refreshes and two account refreshes");
  for (const other of ["home", "shop", "settings"]) {
    await page.click(`#nav button[data-p="${other}"]`);
    n = await loads();
    await page.clock.runFor(60_000);
    await page.waitForTimeout(200);
    assert.equal(await loads(), n + 2, `only the account refresh on ${other}: ${(await serverLog()).join(", ")}`);
  }
  await page.context().close();
});

test("signed out: the sign-in hint; sending a request or a row button starts the sign-in", async () => {
  const page = await openLauncher(ctx.world);
  await until(async () => (await text(page, "cfState")) === "שרת: מחובר", "the start-up");
  await page.click('#nav button[data-p="friends"]');
  assert.equal(await text(page, "fList"), "התחבר עם Discord כדי לראות חברים.");
  const before = ctx.world.opened().length;
  await page.fill("#fName", "Itai");
  await page.click("#fAdd");
  await until(async () => (await text(page, "loginTop")) === "ממשיכים בדפדפן…", "the sign-in");
  await until(() => ctx.world.opened().length > before, "the sign-in address");
  assert.equal((await serverLog()).includes("POST /api/friends/add"), false);
  await page.context().close();

  // signing out on the page leaves the rows, whose buttons then start the sign-in
  await asPlayer("dev-player-itai", "POST", "/api/friends/add", { name: "Noa" });
  const noa = await friendsPage("dev-player-noa");
  await until(() => shown(noa, "fReqTitle"), "the request");
  await noa.evaluate(() => document.querySelector('#nav button[data-p="home"]').click());
  await noa.click("#logoutBtn");
  await noa.click('#nav button[data-p="friends"]');
  assert.equal(await text(noa, "fList"), "התחבר עם Discord כדי לראות חברים.");
  assert.equal(await shown(noa, "fReqTitle"), true, "the old requests stay");
  const opened = ctx.world.opened().length;
  await noa.click('#fReqs button[data-facc="3"]');
  await until(() => ctx.world.opened().length > opened, "the sign-in from a row");
  assert.equal((await serverLog()).includes("POST /api/friends/accept"), false);
  await noa.context().close();
});
