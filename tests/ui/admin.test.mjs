// The admin console with the seeded administrator against the real launcher
// and devserver: who sees it, the figures and recent purchases, the player
// actions and a banned player's refresh, today's shop and the shop page, news
// and the home page, maintenance and the players' banner, and publishing
// through a stand-in folder and file dialog.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { control, openLauncher, screenshot, shown, text, until, useWorld } from "./harness.mjs";
import { WINE, makeTempDir } from "../api/launcher.mjs";
import { catalogueItems } from "../../ui/src/cosmetics/catalogue.js";

const ctx = useWorld();
const state = () => ctx.world.dev.dev.state;
const player = (name) => state().players.find((p) => p.name === name);

// The console of a fresh page signed in as the administrator, with the admin
// requests it sends: [{path, body}].
async function openConsole(options = {}) {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-admin-token", ...options });
  page.sent = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname.startsWith("/api/admin/")) page.sent.push({ path: u.pathname + u.search, body: r.postDataJSON?.() ?? null });
  });
  await until(async () => (await page.locator("#navAdmin").getAttribute("hidden")) === null, "the admin button");
  // the narrow layout hides the sidebar, so the button is clicked from the script
  await page.evaluate(() => document.getElementById("navAdmin").click());
  await until(async () => (await text(page, "kUsers")) !== "–", "the figures");
  return page;
}

const toastIs = (page, want) => until(async () => (await text(page, "toast")) === want, `the toast "${want}"`);
const lineIs = (page, id, want) => until(async () => (await text(page, id)) === want, `${id}: "${want}"`);
// A failure shown as a plain sentence with the server's own text behind it.
const problemOf = (page, id) =>
  page.evaluate((i) => {
    const el = document.getElementById(i);
    return [el.querySelector(".plain")?.textContent ?? el.textContent, el.querySelector(".tech")?.textContent ?? ""];
  }, id);
const problemIs = async (page, id, plain, tech) => {
  const want = JSON.stringify([plain, tech]);
  await until(async () => JSON.stringify(await problemOf(page, id)) === want, `${id}: ${want}`).catch(async (e) => {
    throw new Error(`${e.message}; shown: ${JSON.stringify(await problemOf(page, id))}`);
  });
};
const signedOutText = "ההתחברות פגה. התחבר שוב עם Discord.";
const serverFault = "השרת נתקל בתקלה. נסה שוב בעוד כמה דקות.";
const cls = (page, id) => page.locator(`#${id}`).getAttribute("class");
const reenter = async (page) => {
  await page.click('#nav button[data-p="home"]');
  await page.click("#navAdmin");
};

// A player's own launcher page on the fake clock, to run its 30 s refresh.
async function playerPage(token) {
  const page = await openLauncher(ctx.world, { hash: `#token=${token}`, clock: true });
  await until(() => shown(page, "userBox"), "the player's header");
  page.refresh = async () => {
    const before = ctx.world.dev.dev.log.filter((r) => r.path === "/api/me").length;
    await page.clock.runFor(30_000);
    await until(() => ctx.world.dev.dev.log.filter((r) => r.path === "/api/me").length > before, "the refresh");
    await page.waitForTimeout(300);
  };
  return page;
}

test("only an administrator sees the console; after a sign-out it stays on screen and the server refuses it", async () => {
  const noa = await openLauncher(ctx.world, { hash: "#token=dev-player-noa" });
  await until(() => shown(noa, "userBox"), "Noa's header");
  assert.equal(await shown(noa, "navAdmin"), false);
  await noa.context().close();

  const page = await openConsole({ clock: true });
  assert.equal(await shown(page, "p-admin"), true);
  // the session ends on the server: the next refresh signs the page out
  await control("/__dev/fault", { path: "/api/me", status: 401 });
  await page.clock.runFor(30_000);
  await until(async () => !(await shown(page, "navAdmin")), "the hidden admin button");
  assert.equal(await shown(page, "p-admin"), true, "the page stays");
  assert.equal(await text(page, "pageTitle"), "ניהול");
  await page.fill("#aUser", "Noa");
  await page.click("#aFind");
  await problemIs(page, "aUserInfo", signedOutText, "unauthorized");
  assert.equal(await cls(page, "aUserInfo"), "msg bad");
  await page.click("#aMaintOn");
  await problemIs(page, "toast", signedOutText, "unauthorized");
  assert.equal(state().maintenance.on, false);
  await page.context().close();
});

test("figures, game servers, a failing statistics request and no servers", async () => {
  await control("/__dev/matches", { matches: 12 });
  await control("/__dev/servers", {
    servers: [
      { id: "eu-1", name: "EU 1", state: "running", players: 37, max: 50 },
      { id: "il-1", name: "IL <1>", online: false, players: 0, max: 20 },
    ],
  });
  const page = await openConsole();
  const tiles = await page.evaluate(() => ["kUsers", "kMatches", "kSales", "kCoins"].map((id) => document.getElementById(id).textContent));
  assert.deepEqual(tiles, ["4", "12", "0", "0"]);
  const rows = () => page.locator("#aServers tr").evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(await rows(), [
    ["EU 1", "פעיל", "37/50"],
    ["IL <1>", "כבוי", "0/20"],
  ]);
  assert.deepEqual(await page.locator("#aServers .dot").evaluateAll((ds) => ds.map((d) => d.className)), ["dot ok", "dot bad"]);

  await control("/__dev/fault", { path: "/api/admin/stats", status: 500, times: 1 });
  await reenter(page);
  await problemIs(page, "toast", serverFault, "שגיאה 500");
  await control("/__dev/servers", { servers: [] });
  await reenter(page);
  await until(async () => (await rows()).length === 1 && (await rows())[0].length === 1, "the single row");
  assert.deepEqual(await rows(), [["אין שרתים רשומים"]]);
  assert.equal(await page.locator("#aServers td").getAttribute("colspan"), "3");
  await page.context().close();
});

test("player actions: lookup, the kept target, coins, items, the full locker", async () => {
  const page = await openConsole();
  await page.fill("#aUser", " noa ");
  await page.click("#aFind");
  await lineIs(page, "aUserInfo", "Noa · 2400 מטבעות · 3 פריטים · 3 ניצחונות");
  assert.equal(await cls(page, "aUserInfo"), "msg good");

  // editing the field drops the looked-up player: no action until a new lookup
  await page.fill("#aUser", "ghost");
  await lineIs(page, "aUserInfo", 'בחר שחקן – לחץ "חפש" כדי לבחור את השחקן שבשדה');
  await page.fill("#aDelta", "-400");
  page.sent.length = 0;
  for (const id of ["aCoins", "aGive", "aFullLocker", "aUnban"]) {
    await page.click(`#${id}`);
    await toastIs(page, 'בחר שחקן – לחץ "חפש" כדי לבחור את השחקן שבשדה');
  }
  assert.deepEqual(page.sent, [], "nothing sent for the half-typed name");
  await page.click("#aFind");
  await lineIs(page, "aUserInfo", "השחקן לא נמצא");
  assert.equal(await cls(page, "aUserInfo"), "msg bad");
  await page.fill("#aUser", "noa");
  await page.click("#aFind");
  await lineIs(page, "aUserInfo", "Noa · 2400 מטבעות · 3 פריטים · 3 ניצחונות");
  await page.click("#aCoins");
  await toastIs(page, "המטבעות עודכנו · Noa");
  await lineIs(page, "aUserInfo", "Noa · 2000 מטבעות · 3 פריטים · 3 ניצחונות");
  assert.equal(player("Noa").coins, 2000);
  assert.deepEqual(page.sent.find((r) => r.path === "/api/admin/coins").body, { user: "2", delta: -400 });

  await page.fill("#aDelta", "");
  page.sent.length = 0;
  await page.click("#aCoins");
  await until(() => page.sent.some((r) => r.path.startsWith("/api/admin/user")), "the refreshing lookup");
  assert.deepEqual(page.sent[0].body, { user: "2", delta: 0 });
  assert.equal(player("Noa").coins, 2000);

  // text that is no number is refused on the page, not sent as 0
  await page.fill("#aDelta", "");
  await page.locator("#aDelta").pressSequentially("--5");
  page.sent.length = 0;
  await page.click("#aCoins");
  await toastIs(page, "מספר מטבעות לא תקין");
  assert.deepEqual(page.sent, []);

  await page.fill("#aDelta", "-5000");
  await page.click("#aCoins");
  await toastIs(page, "היתרה לא יכולה לרדת מתחת ל-0 (יש 2000)");
  assert.equal(await page.locator("#toast").getAttribute("class"), "on bad");
  assert.equal(player("Noa").coins, 2000);

  const all = catalogueItems();
  assert.equal(await page.locator("#aItem option").count(), all.length, "free items too");
  await page.selectOption("#aItem", "glider.storm");
  await page.click("#aGive");
  await toastIs(page, "הפריט נשלח · Noa");
  assert.ok(player("Noa").owned.includes("glider.storm"));
  await page.click("#aGive");
  await toastIs(page, "הפריט כבר אצל השחקן");

  await page.click("#aFullLocker");
  const granted = all.length - 4;
  await toastIs(page, `פול לוקר ניתן לשחקן Noa · נוספו ${granted} פריטים`);
  assert.equal(await text(page, "aUserInfo"), `Noa · ${all.length} פריטים`);
  assert.equal(await page.locator("#aFullLocker").isDisabled(), false);
  assert.equal(player("Noa").owned.length, all.length);
  await page.context().close();

  // a fresh console without a lookup: the typed name is the target, an empty field is refused at once
  const fresh = await openConsole();
  await fresh.click("#aFullLocker");
  await toastIs(fresh, "בחר שחקן לפי שם או מזהה דיסקורד");
  assert.equal(fresh.sent.some((r) => r.path === "/api/admin/full-locker"), false);
  await fresh.fill("#aUser", "itai");
  await fresh.click("#aFullLocker");
  await toastIs(fresh, `פול לוקר ניתן לשחקן Itai · נוספו ${all.length} פריטים`);
  assert.deepEqual(fresh.sent.find((r) => r.path === "/api/admin/full-locker").body, { user: "itai" });
  await fresh.context().close();
});

test("a ban signs the player out at their next refresh; after unbanning they get back in", async () => {
  const noa = await playerPage("dev-player-noa");
  const page = await openConsole();
  await page.fill("#aUser", "100000000000000002");
  await page.click("#aFind");
  await lineIs(page, "aUserInfo", "Noa · 2400 מטבעות · 3 פריטים · 3 ניצחונות");
  // the first click only arms the button, and the arming runs out after 5 s
  await page.click("#aBan");
  assert.equal(await text(page, "aBan"), "לחץ שוב לאישור");
  await page.waitForTimeout(5300);
  assert.equal(await text(page, "aBan"), "חסום");
  assert.equal(player("Noa").banned, false);
  await page.click("#aBan");
  await page.click("#aBan");
  await toastIs(page, "השחקן נחסם · Noa");
  assert.equal(await text(page, "aBan"), "חסום");
  await page.click("#aFind");
  await lineIs(page, "aUserInfo", "Noa · 2400 מטבעות · 3 פריטים · 3 ניצחונות · חסום");
  assert.equal(await shown(noa, "userBox"), true, "nothing changes before the refresh");
  await noa.refresh();
  assert.equal(await shown(noa, "userBox"), false);
  assert.equal(await shown(noa, "loginTop"), true);

  // signed out, the page refreshes no more; the kept token works again on the next start
  await page.click("#aUnban");
  await toastIs(page, "החסימה בוטלה · Noa");
  await noa.reload();
  await until(() => shown(noa, "userBox"), "Noa signed in again");
  await noa.context().close();
  await page.context().close();
});

test("maintenance on with a message and off again; players see the banner at their next refresh", async () => {
  const noa = await playerPage("dev-player-noa");
  const page = await openConsole();
  await page.fill("#aMaintMsg", "חוזרים ב-18:00");
  await page.click("#aMaintOn");
  await toastIs(page, "מצב תחזוקה פעיל");
  assert.equal(await shown(noa, "maint"), false);
  await noa.refresh();
  assert.equal(await shown(noa, "maint"), true);
  assert.equal(await text(noa, "maint"), "תחזוקה: חוזרים ב-18:00");
  await page.fill("#aMaintMsg", "");
  await reenter(page);
  await until(async () => (await page.inputValue("#aMaintMsg")) === "חוזרים ב-18:00", "the message from the figures");

  await page.click("#aMaintOff");
  await toastIs(page, "מצב תחזוקה כבוי");
  assert.deepEqual(page.sent.at(-1), { path: "/api/admin/maintenance", body: { on: false } });
  await noa.refresh();
  assert.equal(await shown(noa, "maint"), false);
  await reenter(page);
  await until(async () => (await page.inputValue("#aMaintMsg")) === "", "the emptied message");
  await noa.context().close();
  await page.context().close();
});

test("a real purchase by another player shows in the figures and the recent purchases", async () => {
  const item = catalogueItems().find((it) => it.price > 0 && it.price <= 2400 && !player("Noa").owned.includes(it.id));
  const res = await fetch("http://127.0.0.1:47300/api/buy", {
    method: "POST",
    headers: { "content-type": "application/json", authorization: "Bearer dev-player-noa" },
    body: JSON.stringify({ item: item.id }),
  });
  assert.equal(res.status, 200, await res.text());
  const price = state().purchases.at(-1).price;
  const page = await openConsole();
  assert.equal(await text(page, "kSales"), "1");
  assert.equal(await text(page, "kCoins"), String(price));
  const rows = await page.locator("#aRecent tr").evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(rows, [["Noa", item.name, String(price)]]);
  await page.context().close();
});

test("today's shop: set from the priced items and shown on the shop page, unpriced ids, a refusal, reset", async () => {
  const priced = catalogueItems().filter((it) => it.price > 0).map((it) => it.id);
  const page = await openConsole();
  const values = () => page.evaluate(() => ({
    f: [document.getElementById("aF1").value, document.getElementById("aF2").value],
    daily: [...document.querySelectorAll("#aDaily select")].map((s) => s.value),
  }));
  const rotation = structuredClone((await (await fetch("http://127.0.0.1:47300/api/shop")).json()).shop);
  await until(async () => (await values()).daily.length === rotation.daily.length, "the daily selects");
  assert.deepEqual(await values(), { f: rotation.featured, daily: rotation.daily });
  assert.equal(await page.locator("#aF1 option").count(), priced.length);

  const offer = { featured: [priced[3], priced[4]], daily: [priced[5], ...rotation.daily.slice(1)] };
  await page.selectOption("#aF1", offer.featured[0]);
  await page.selectOption("#aF2", offer.featured[1]);
  await page.locator("#aDaily select").first().selectOption(offer.daily[0]);
  await page.click("#aShop");
  await lineIs(page, "aShopMsg", "החנות של היום נקבעה");
  assert.equal(await cls(page, "aShopMsg"), "msg good");
  assert.deepEqual(state().shopOverride, offer);
  const shopIds = (grid) => page.locator(`#${grid} [data-gift]`).evaluateAll((bs) => bs.map((b) => b.dataset.gift));
  await page.click('#nav button[data-p="shop"]');
  await until(async () => JSON.stringify(await shopIds("featured")) === JSON.stringify(offer.featured), "the shop page's featured items");
  assert.deepEqual(await shopIds("daily"), offer.daily);

  // ids that are no priced item match no option: the select shows its first one
  state().shopOverride = { featured: ["pick.default", priced[7]], daily: ["skin.nope"] };
  await page.click("#navAdmin");
  await until(async () => (await values()).daily.length === 1, "one daily select");
  assert.deepEqual(await values(), { f: [priced[0], priced[7]], daily: [priced[0]] });

  await control("/__dev/fault", { path: "/api/admin/shop", status: 500, times: 1 });
  await page.click("#aShop");
  await problemIs(page, "aShopMsg", serverFault, "שגיאה 500");
  assert.equal(await cls(page, "aShopMsg"), "msg bad");

  await page.click("#aShopReset");
  await lineIs(page, "aShopMsg", "החנות חזרה לסבב האוטומטי");
  assert.equal(state().shopOverride, null);
  await until(async () => JSON.stringify(await values()) === JSON.stringify({ f: rotation.featured, daily: rotation.daily }), "the rotation again");
  await page.click('#nav button[data-p="shop"]');
  await until(async () => JSON.stringify(await shopIds("featured")) === JSON.stringify(rotation.featured), "the rotation on the shop page");
  await page.context().close();
});

test("news: publish and the home page shows it, a refused publish keeps the draft, delete asks twice", async () => {
  const page = await openConsole();
  const listed = () => page.locator("#aNewsList .anews span").allTextContents();
  await until(async () => (await listed()).length === 2, "the seeded news");
  await page.fill("#aNewsT", "<b>עונה 4</b>");
  await page.fill("#aNewsB", "  מפה חדשה  ");
  await page.click("#aNews");
  await toastIs(page, "פורסם");
  assert.deepEqual([await page.inputValue("#aNewsT"), await page.inputValue("#aNewsB")], ["", ""]);
  assert.deepEqual(page.sent.find((r) => r.path === "/api/admin/news").body, { title: "<b>עונה 4</b>", body: "  מפה חדשה  " });
  await until(async () => (await listed()).length === 3, "the new entry");
  assert.equal((await listed())[0], "<b>עונה 4</b>");
  await until(async () => (await page.locator("#news h5").first().textContent()) === "<b>עונה 4</b>", "the home page's news");

  await page.fill("#aNewsT", "   ");
  await page.fill("#aNewsB", "בלי כותרת");
  await page.click("#aNews");
  await toastIs(page, "חסרה כותרת");
  assert.equal(await page.locator("#toast").getAttribute("class"), "on bad");
  assert.deepEqual([await page.inputValue("#aNewsT"), await page.inputValue("#aNewsB")], ["   ", "בלי כותרת"], "the draft stays");
  assert.equal(state().news.length, 3);

  await page.click('#aNewsList [data-delnews="3"]');
  assert.equal(await page.locator('#aNewsList [data-delnews="3"]').textContent(), "לחץ שוב לאישור");
  assert.equal(state().news.length, 3, "one click deletes nothing");
  await page.click('#aNewsList [data-delnews="3"]');
  await until(async () => (await listed()).length === 2, "the deleted entry gone");
  assert.deepEqual(state().news.map((n) => n.id), [2, 1]);
  assert.deepEqual(page.sent.filter((r) => r.path === "/api/admin/news").at(-1).body, { delete: 3 });
  // a failed deletion says nothing and leaves the list
  await control("/__dev/fault", { path: "/api/admin/news", status: 500, times: 1 });
  await page.click('#aNewsList [data-delnews="2"]');
  await page.click('#aNewsList [data-delnews="2"]');
  await page.waitForTimeout(500);
  assert.notEqual(await text(page, "toast"), "שגיאה 500");
  assert.equal((await listed()).length, 2);
  await page.context().close();
});

// Writes its arguments to args.txt and prints answer.txt; without one it
// exits 1 without output, as a cancelled zenity does.
const FAKE_ZENITY = `#!/bin/sh
dir=$(dirname "$0")
printf '%s\\n' "$@" > "$dir/args.txt"
[ -f "$dir/answer.txt" ] || exit 1
cat "$dir/answer.txt"
`;

test("publishing a release folder and a launcher package through the dialogs", { skip: WINE && "the Windows build's dialogs are not scriptable" }, async () => {
  const bin = ctx.world.binDir;
  fs.writeFileSync(path.join(bin, "zenity"), FAKE_ZENITY, { mode: 0o755 });
  const answer = (p) => (p === null ? fs.rmSync(path.join(bin, "answer.txt"), { force: true }) : fs.writeFileSync(path.join(bin, "answer.txt"), `${p}\n`));
  const tmp = makeTempDir("zavu-admin-pub-");
  try {
    const release = path.join(tmp, "release 2.0");
    fs.mkdirSync(path.join(release, "web"), { recursive: true });
    fs.writeFileSync(path.join(release, "Game.exe"), "#!/bin/sh\nexit 0\n");
    fs.writeFileSync(path.join(release, "web", "index.html"), "<p>game</p>");
    for (const i of [1, 2, 3]) fs.writeFileSync(path.join(release, "web", `pak${i}.bin`), Buffer.alloc(300_000, i));
    fs.mkdirSync(path.join(tmp, "no-web"));
    fs.writeFileSync(path.join(tmp, "no-web", "Game.exe"), "x");
    fs.mkdirSync(path.join(tmp, "pkg"));
    fs.writeFileSync(path.join(tmp, "pkg", "ZAVU.exe"), "MZ launcher " + "z".repeat(1_500_000));
    fs.writeFileSync(path.join(tmp, "pkg", "version.txt"), "3.5.6\n");
    const zip = path.join(tmp, "ZAVU 3.5.6.zip");
    assert.equal(spawnSync("zip", ["-q", "-X", zip, "ZAVU.exe", "version.txt"], { cwd: path.join(tmp, "pkg") }).status, 0);

    const page = await openConsole();
    // cancelled dialogs do nothing
    answer(null);
    await page.click("#aPublish");
    await page.click("#aLauncher");
    await page.waitForTimeout(500);
    assert.equal(await text(page, "pageTitle"), "ניהול");
    assert.equal(await text(page, "aPubMsg"), "");
    assert.equal(ctx.world.dev.dev.log.some((r) => r.path.startsWith("/api/admin/blob") || r.path === "/api/admin/launcher"), false);

    answer(path.join(tmp, "no-web"));
    await page.click("#aPublish");
    await lineIs(page, "aPubMsg", "בתיקייה צריכים להיות Game.exe ותיקיית web");
    assert.equal(await cls(page, "aPubMsg"), "msg bad");

    // slow uploads keep the play bar's publishing state in view
    await control("/__dev/fault", { prefix: "/api/admin/blob/", delayMs: 400 });
    answer(release);
    await page.click("#aPublish");
    await until(async () => (await text(page, "pageTitle")) === "בית", "the home page");
    await until(async () => (await text(page, "mainBtn")) === "מפרסם…", "the publishing play bar");
    assert.match(await text(page, "stTitle"), /^מעלה \d+% · /);
    await until(() => state().manifest?.files?.length === 4, "the published release", 60_000);
    await until(async () => (await text(page, "mainBtn")) !== "מפרסם…", "the end of the publish", 30_000);
    const progress = await page.evaluate(() => fetch("/api/state").then((r) => r.json()).then((s) => s.progress));
    assert.equal(progress.state, "done");
    assert.equal(await text(page, "stSub"), "", "no error");
    // the note shows whatever the install row offers, also with no game on this machine
    assert.equal(progress.note, "הגרסה פורסמה");
    assert.ok((await text(page, "stTitle")).startsWith("הגרסה פורסמה"), await text(page, "stTitle"));
    await control("/__dev/faults/clear");

    answer(zip);
    await page.click("#navAdmin");
    await page.click("#aLauncher");
    const size = fs.statSync(zip).size;
    await lineIs(page, "aPubMsg", `הלאנצ'ר עלה (${(size / 1e6).toFixed(1)} MB). כתובת ההורדה: http://127.0.0.1:47300/download`);
    assert.equal(await cls(page, "aPubMsg"), "msg good");
    const served = Buffer.from(await (await fetch("http://127.0.0.1:47300/download")).arrayBuffer());
    assert.ok(served.equals(fs.readFileSync(zip)), "the address serves the package");
    await page.context().close();
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test("screenshots of the console, wide and narrow", async () => {
  await control("/__dev/matches", { matches: 128 });
  await control("/__dev/servers", {
    servers: [
      { id: "eu-1", name: "EU 1", state: "running", players: 37, max: 50 },
      { id: "eu-2", name: "EU 2", state: "stopped", players: 0, max: 50 },
    ],
  });
  const now = Date.now();
  state().purchases = [
    { at: now - 60_000, by: "Noa", item: "glider.storm", price: 1400, to: null },
    { at: now, by: "Itai", item: "skin.kid.gold", price: 2000, to: "Noa" },
  ];
  for (const [name, viewport] of [["admin-1280x780", { width: 1280, height: 780 }], ["admin-900x700", { width: 900, height: 700 }]]) {
    const page = await openConsole({ viewport });
    await until(async () => (await page.locator("#aRecent tr").count()) === 2, "the recent purchases");
    const columns = await page.locator(".adm").evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);
    assert.equal(columns, viewport.width > 980 ? 2 : 1, name);
    await screenshot(page, name);
    await page.locator("#p-admin").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await screenshot(page, `${name}-end`);
    await page.context().close();
  }
});
