// The home page signed out and signed in: start-up order, news, the welcome
// card, the maintenance banner, the server lines, the layouts and screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import { control, openLauncher, screenshot, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const serverAnswered = (page) => until(async () => (await text(page, "cfState")) !== "שרת: בודק…", "the server line");
const offerShown = (page) => until(async () => !(await page.locator("#mainBtn").isDisabled()) && (await text(page, "stTitle")) !== "בודק עדכונים…", "the play bar's offer");

test("start-up loads the state, then the account, then starts the checks", async () => {
  const context = await ctx.world.browser.newContext();
  const page = await context.newPage();
  const seen = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    seen.push(`${r.method()} ${u.port === "47300" ? "server" : "local"} ${u.pathname}`);
  });
  await page.goto(ctx.world.url + "#token=dev-player-noa");
  await until(() => seen.includes("POST local /api/launcher-check") && seen.includes("POST local /api/check"), "the checks");
  const at = (entry) => {
    const i = seen.indexOf(entry);
    assert.ok(i >= 0, `${entry} in ${seen.join(", ")}`);
    return i;
  };
  const state = at("GET local /api/state");
  const news = at("GET server /api/news");
  const me = at("GET server /api/me");
  const servers = at("GET server /api/servers");
  assert.ok(state < news && news < me && me < servers, seen.join(", "));
  assert.ok(servers < at("POST local /api/check"), seen.join(", "));
  assert.ok(servers < at("POST local /api/launcher-check"), seen.join(", "));
  assert.equal(new URL(page.url()).hash, "", "the token left the address");
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), "dev-player-noa");
  await context.close();
});

test("signed out: news, the server lines, the version line and the install offer", async () => {
  const page = await openLauncher(ctx.world);
  await serverAnswered(page);
  await offerShown(page);
  assert.equal(await text(page, "cfState"), "שרת: מחובר");
  assert.equal(await page.locator("#cfDot").getAttribute("class"), "dot ok");
  assert.equal(await text(page, "gsState"), "שרת משחקים: התחבר כדי לראות");
  assert.equal(await page.locator("#gsDot").getAttribute("class"), "dot");
  assert.equal(await text(page, "verLine"), "לאנצ'ר 3.5.5 · המשחק לא מותקן");
  assert.equal(await text(page, "mainBtn"), "התקן");
  assert.match(await text(page, "stTitle"), /^הורדה של \d+\.\d MB$/);
  const titles = await page.locator("#news article h5").allTextContents();
  assert.deepEqual(titles, ["עונה 3 התחילה!", "ברוכים הבאים ל-ZAVU"]);
  assert.equal(await page.locator("#news article .when").first().textContent(), "17.5.2024");
  for (const id of ["userBox", "coinsBox", "profileBox", "navAdmin", "maint", "loginErr"]) assert.equal(await shown(page, id), false, id);
  assert.equal(await shown(page, "loginTop"), true);
  assert.deepEqual(page.errors, []);
  await screenshot(page, "home-signed-out-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "home-signed-out-900x700");
  await page.context().close();
});

test("news texts with markup characters appear literally, and no news shows the welcome card", async () => {
  await control("/__dev/news", {
    news: [{ id: 9, title: '<img src=x onerror="window.hacked=1">', body: "<b>bold</b> & 'quotes'", created: "2024-02-03T10:00:00Z" }],
  });
  let page = await openLauncher(ctx.world);
  await serverAnswered(page);
  assert.equal(await page.locator("#news article h5").textContent(), '<img src=x onerror="window.hacked=1">');
  assert.equal(await page.locator("#news article p").textContent(), "<b>bold</b> & 'quotes'");
  assert.equal(await page.locator("#news img, #news b").count(), 0);
  assert.equal(await page.evaluate(() => window.hacked), undefined);
  await page.context().close();

  await control("/__dev/news", { news: [] });
  page = await openLauncher(ctx.world);
  await serverAnswered(page);
  assert.equal(await page.locator("#news article").count(), 1);
  assert.equal(await page.locator("#news article h5").textContent(), "ברוכים הבאים!");
  assert.equal(await page.locator("#news article p").textContent(), "חנות חדשה כל יום, קבוצות עם חברים ושרת אונליין עד 50 שחקנים.");
  assert.equal(await page.locator("#news .when").count(), 0);
  await page.context().close();
});

test("the maintenance banner and an unreachable server", async () => {
  const cases = [
    [{ on: true, msg: "חוזרים ב-18:00" }, "תחזוקה: חוזרים ב-18:00"],
    [{ on: true, msg: "" }, "תחזוקה: השרת יחזור בקרוב"],
    [{ on: false, msg: "לא מוצג" }, null],
  ];
  for (const [m, want] of cases) {
    await control("/__dev/maintenance", m);
    const page = await openLauncher(ctx.world);
    await serverAnswered(page);
    assert.equal(await shown(page, "maint"), want !== null, JSON.stringify(m));
    if (want) assert.equal(await text(page, "maint"), want);
    await page.context().close();
  }
  await control("/__dev/fault", { path: "/api/news", status: 503 });
  const page = await openLauncher(ctx.world);
  await serverAnswered(page);
  assert.equal(await text(page, "cfState"), "שרת: לא זמין");
  assert.equal(await page.locator("#cfDot").getAttribute("class"), "dot bad");
  assert.equal(await page.locator("#news article").count(), 0, "the list keeps what it showed");
  assert.equal(await text(page, "news"), "שרת: לא זמין", "an empty list says why");
  await page.context().close();
});

test("a start with the game server down says so in the news box, and news shown stays through an outage", async () => {
  await ctx.world.withoutDevServer(async () => {
    const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa" });
    await serverAnswered(page);
    assert.equal(await text(page, "cfState"), "שרת: לא זמין");
    assert.equal(await text(page, "news"), "שרת: לא זמין");
    // a stored session during an outage: nothing known, but no sign-in offered either
    assert.equal(await text(page, "gsState"), "שרת משחקים: לא ידוע");
    assert.equal(await page.locator("#gsDot").getAttribute("class"), "dot");
    assert.equal(await shown(page, "userBox"), false);
    assert.equal(await shown(page, "loginTop"), false);
    assert.equal(await shown(page, "offBanner"), true);
    assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), "dev-player-noa", "the token stays");
    await page.context().close();
  });
  const page = await openLauncher(ctx.world, { clock: true });
  await serverAnswered(page);
  const titles = await page.locator("#news article h5").allTextContents();
  await ctx.world.withoutDevServer(async () => {
    // signed out there is no refresh; a sign-in's refresh meets the outage
    await page.evaluate(() => localStorage.setItem("keld_token", "dev-player-noa"));
    await page.clock.runFor(30_000);
    await until(async () => (await page.locator("#cfDot").getAttribute("class")) === "dot bad", "the red line");
    assert.deepEqual(await page.locator("#news article h5").allTextContents(), titles);
  });
  await page.context().close();
});

test("signed in: header, profile box, inbox, game-server line; a profile without progress or inbox", async () => {
  let page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa" });
  await until(() => shown(page, "profileBox"), "the profile box");
  assert.equal(await text(page, "uname"), "Noa");
  assert.equal(await text(page, "udiscord"), "Discord · noa");
  assert.equal(await text(page, "coins"), "2,400");
  assert.deepEqual([await text(page, "pWins"), await text(page, "pKills"), await text(page, "pItems")], ["3", "57", "3"]);
  assert.equal(await page.locator("#pLvl").evaluate((e) => e.firstChild.textContent), "באטל פאס · רמה 7");
  assert.equal(await page.locator("#pLvl .bar i").evaluate((e) => e.style.width), "33.3%");
  assert.deepEqual(await page.locator("#pQuests .pq").evaluateAll((l) => l.map((e) => [e.className, e.firstChild.textContent])), [
    ["pq", "שחק 3 משחקים · 1/3"],
    ["pq done", "אסוף 500 מטבעות · 500/500 ✓"],
  ]);
  const cards = await page.locator("#inbox article").evaluateAll((l) => l.map((a) => [...a.children].map((c) => c.textContent)));
  assert.equal(cards.length, 2);
  assert.equal(cards[0][0], "פרס");
  assert.equal(cards[1][0], "מתנה");
  assert.equal(cards[1][2], 'מאת Itai · "יום הולדת שמח"');
  await until(async () => (await text(page, "gsState")) === "שרת משחקים: פעיל", "the game-server line");
  assert.equal(await page.locator("#gsDot").getAttribute("class"), "dot ok");
  assert.equal(await shown(page, "navAdmin"), false);
  assert.equal(await shown(page, "loginTop"), false);
  assert.match(await page.locator("#avatar").getAttribute("src"), /^data:image\/svg\+xml/);
  await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
  await screenshot(page, "home-signed-in-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "home-signed-in-900x700");
  await page.context().close();

  await control("/__dev/servers", { servers: [] });
  page = await openLauncher(ctx.world, { hash: "#token=dev-player-itai" });
  await until(() => shown(page, "profileBox"), "the profile box");
  assert.equal(await text(page, "udiscord"), "");
  assert.equal(await text(page, "pLvl"), "");
  assert.equal(await page.locator("#pQuests > *, #inbox > *").count(), 0);
  await until(async () => (await text(page, "gsState")) === "שרת משחקים: כבוי", "the game-server line");
  assert.equal(await page.locator("#gsDot").getAttribute("class"), "dot bad");
  await page.context().close();
});

test("an administrator sees the admin button, and signing out hides it at once", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-admin-token" });
  await until(() => shown(page, "navAdmin"), "the admin button");
  assert.equal(await text(page, "coins"), "1,234,567");
  await page.click("#logoutBtn");
  assert.equal(await shown(page, "navAdmin"), false);
  assert.equal(await shown(page, "userBox"), false);
  assert.equal(await shown(page, "loginTop"), true);
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  await page.context().close();
});

test("a sign-in error in the address shows its banner", async () => {
  for (const [error, want] of [["banned", "החשבון חסום."], ["access_denied", "ההתחברות עם Discord לא הצליחה. נסה שוב."]]) {
    const page = await openLauncher(ctx.world, { hash: `#error=${error}` });
    assert.equal(await text(page, "loginErr"), want);
    assert.equal(await shown(page, "loginErr"), true);
    assert.equal(page.url(), ctx.world.url);
    await page.context().close();
  }
});

test("navigation switches pages and titles; the settings page shows the install folder", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa" });
  await until(() => shown(page, "profileBox"), "the profile box");
  const cases = [
    ["shop", "חנות יומית"],
    ["friends", "חברים"],
    ["settings", "הגדרות"],
    ["home", "בית"],
  ];
  for (const [p, title] of cases) {
    await page.click(`#nav button[data-p="${p}"]`);
    assert.equal(await text(page, "pageTitle"), title);
    assert.deepEqual(await page.locator("section.page:visible").evaluateAll((l) => l.map((s) => s.id)), [`p-${p}`]);
    assert.deepEqual(await page.locator("#nav button.on").evaluateAll((l) => l.map((b) => b.dataset.p)), [p]);
  }
  await page.click('#nav button[data-p="settings"]');
  assert.ok((await text(page, "sDir")).endsWith("game"));
  assert.equal(await page.inputValue("#newName"), "Noa");
  await screenshot(page, "settings-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "settings-900x700");
  await page.context().close();
});

test("at 980 px and less the sidebar becomes a bar above the page and the columns stack", async () => {
  const cases = [
    [{ width: 1280, height: 780 }, true, 2],
    [{ width: 981, height: 700 }, true, 2],
    [{ width: 980, height: 700 }, false, 1],
    [{ width: 700, height: 700 }, false, 1],
  ];
  for (const [viewport, sidebar, columns] of cases) {
    const page = await openLauncher(ctx.world, { viewport });
    const aside = await page.locator("aside").boundingBox();
    const main = await page.locator("main").boundingBox();
    const side = aside.height === viewport.height && aside.width === 232;
    const bar = aside.width === viewport.width && main.y >= aside.y + aside.height;
    assert.deepEqual([side, bar], [sidebar, !sidebar], JSON.stringify(viewport));
    assert.equal(await page.locator("#nav").isVisible(), true, JSON.stringify(viewport));
    const tracks = await page.locator("#p-home .cols").evaluate((e) => getComputedStyle(e).gridTemplateColumns.split(" ").length);
    assert.equal(tracks, columns, JSON.stringify(viewport));
    await page.context().close();
  }
});

// Where every hero shape stands.
const heroPose = (page) => () => page.locator("#bg").evaluate((b) => [...b.children].map((c) => c.style.transform).join(";"));

test("under reduced motion the hero shapes stand still and no transition runs", async () => {
  const frames = async (reducedMotion) => {
    const page = await openLauncher(ctx.world, { reducedMotion });
    await page.waitForTimeout(700);
    const grab = heroPose(page);
    const a = await grab();
    await page.waitForTimeout(1200);
    const b = await grab();
    const transition = await page.locator("#prog > i").evaluate((e) => getComputedStyle(e).transitionDuration);
    await page.context().close();
    return { same: a === b, transition };
  };
  const moving = await frames("no-preference");
  assert.equal(moving.same, false, "the shapes move");
  assert.equal(moving.transition, "0.2s");
  const still = await frames("reduce");
  assert.equal(still.same, true, "the shapes stand still");
  assert.equal(still.transition, "0s");
});

test("the hero stands still while the window is unfocused or hidden or another page shows, and goes on after", async () => {
  const page = await openLauncher(ctx.world);
  const pose = heroPose(page);
  const hidden = (on) =>
    page.evaluate((on) => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (on ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, on);
  const cases = [
    ["unfocused", () => page.evaluate(() => window.dispatchEvent(new Event("blur"))), () => page.evaluate(() => window.dispatchEvent(new Event("focus")))],
    ["hidden", () => hidden(true), () => hidden(false)],
    ["on another page", () => page.click('#nav button[data-p="settings"]'), () => page.click('#nav button[data-p="home"]')],
  ];
  for (const [what, pause, resume] of cases) {
    await pause();
    const still = await pose();
    await page.waitForTimeout(600);
    assert.equal(await pose(), still, `${what}: the shapes stand still`);
    await resume();
    await page.waitForTimeout(600);
    assert.notEqual(await pose(), still, `${what}: the shapes move again`);
  }
  await page.context().close();
});
