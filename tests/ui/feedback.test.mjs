// What the player sees when things go wrong, with the faults injected from the
// devserver: an outage that keeps the session, failures as sentences, the
// purchase sheet, long work, friends, news that cannot break the layout,
// settings and admin guards, small windows, and axe-core on every page and state.
import { test } from "node:test";
import assert from "node:assert/strict";
import { asPlayer, control, openLauncher, screenshot, serverLog, shown, text, until, useWorld } from "./harness.mjs";
import { assertAccessible } from "./axe.mjs";

const ctx = useWorld();
const state = () => ctx.world.dev.dev.state;
const offer = { featured: ["skin.cop", "glider.storm"], daily: ["skin.hipster", "pick.hammer", "pick.default", "skin.kid.arctic"] };
const widths = [
  { width: 1280, height: 780 },
  { width: 480, height: 800 },
];

const signedIn = (page) => until(() => shown(page, "profileBox"), "the signed-in view");
const go = (page, p) => page.evaluate((id) => document.querySelector(`#nav button[data-p="${id}"]`).click(), p);
const cardsDrawn = (page) => until(async () => (await page.locator("#daily > .item").count()) === offer.daily.length, "the cards");

async function install(page) {
  await until(async () => (await text(page, "mainBtn")) === "התקן" && !(await page.locator("#mainBtn").isDisabled()), "the install offer", 30_000);
  await page.click("#mainBtn");
  await until(async () => (await text(page, "mainBtn")) === "שחק" && !(await page.locator("#mainBtn").isDisabled()), "the installed game", 60_000);
}

// A launcher of its own, with nothing installed.
const freshLauncher = () => ctx.world.withoutLauncher(async () => {});

const enabledShopButtons = (page) => page.locator("#p-shop .item button:not([disabled])").count();

test("an outage keeps the session: banner with countdown, play, disabled shop, notes, retry now; only a 401 ends it", async () => {
  await freshLauncher();
  state().shopOverride = offer;
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", clock: true, reducedMotion: "reduce" });
  await signedIn(page);
  await install(page);
  await go(page, "shop");
  await cardsDrawn(page);
  assert.ok((await enabledShopButtons(page)) > 0);

  await control("/__dev/fault", { prefix: "/api/", drop: true });
  await page.clock.runFor(30_000);
  await until(() => shown(page, "offBanner"), "the outage banner");
  const seconds = async () => Number((await text(page, "offText")).match(/^אין חיבור לשרת · מנסה שוב בעוד (\d+) שניות$/)?.[1]);
  const first = await seconds();
  assert.ok(first > 20 && first <= 30, String(first));
  await page.clock.runFor(5_000);
  await until(async () => (await seconds()) === first - 5, "the countdown");
  // the shop keeps its cards, none of which can be ordered now, and says why
  assert.equal(await page.locator("#daily > .item").count(), offer.daily.length);
  await until(async () => (await enabledShopButtons(page)) === 0, "the disabled cards");
  assert.match(await page.locator("#p-shop .offnote .offtext").textContent(), /^השרת לא זמין · מנסה שוב בעוד \d+ שניות$/);
  for (const size of widths) {
    await page.setViewportSize(size);
    await screenshot(page, `outage-shop-${size.width}`);
  }
  await go(page, "friends");
  assert.equal(await page.locator("#p-friends .offnote").isVisible(), true);
  assert.doesNotMatch(await text(page, "fList"), /התחבר/);
  await go(page, "home");
  await screenshot(page, "outage-home-480");
  await page.setViewportSize(widths[0]);
  await screenshot(page, "outage-home-1280");
  // still signed in: the profile, no sign-in offer, and the installed game plays with the stored token
  assert.equal(await shown(page, "userBox"), true);
  assert.equal(await shown(page, "loginTop"), false);
  assert.equal(await text(page, "mainBtn"), "שחק");
  assert.doesNotMatch(await text(page, "stTitle"), /התחבר/);
  await assertAccessible(page, "the outage banner");
  await page.click("#mainBtn");
  // the title says so, or the launcher already reports the started game
  const started = async () => (await text(page, "stTitle")) === "המשחק נפתח בחלון נפרד…" || (await text(page, "mainBtn")) === "המשחק פועל";
  await until(started, "the game start", 60_000).catch(async (e) => {
    throw new Error(`${e.message}: ${await text(page, "mainBtn")} | ${await text(page, "stTitle")} | ${await text(page, "stSub")}`);
  });

  // back: "נסה עכשיו" needs no wait, and the page on screen loads again
  await control("/__dev/faults/clear");
  await go(page, "shop");
  await page.click("#offBanner button[data-retry]");
  await until(async () => !(await shown(page, "offBanner")), "the banner gone");
  await until(async () => (await enabledShopButtons(page)) > 0, "orders possible again");
  assert.equal(await page.locator("#p-shop .offnote").isVisible(), false);

  await control("/__dev/fault", { path: "/api/me", status: 401, body: '{"error":"unauthorized"}', times: 1 });
  await page.clock.runFor(30_000);
  await until(() => shown(page, "loginTop"), "the signed-out view");
  assert.equal(await shown(page, "offBanner"), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the purchase sheet: modal with preview, price and balance after; focus held and returned; busy and unaffordable states", async () => {
  state().shopOverride = offer;
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", reducedMotion: "reduce" });
  await signedIn(page);
  await go(page, "shop");
  await cardsDrawn(page);
  const cop = page.locator('#featured button[data-buy="skin.cop"]');
  assert.equal(await cop.getAttribute("aria-label"), "קנה השוטר");
  await cop.focus();
  await page.keyboard.press("Enter");
  await until(() => shown(page, "buyOv"), "the sheet");
  const dialog = page.locator("#buyOv .sheet");
  assert.equal(await dialog.getAttribute("role"), "dialog");
  assert.equal(await dialog.getAttribute("aria-modal"), "true");
  assert.equal(await text(page, "buyName"), "השוטר");
  assert.equal(await text(page, "buyRarity"), "אפי · סקין");
  assert.equal(await text(page, "buyYes"), "קנה ב-1,100");
  assert.equal(await text(page, "buyAfter"), "אחרי הרכישה יישארו לך 1,300 מטבעות");
  await until(() => page.locator("#buyPic").evaluate((el) => el.src !== "" && el.complete && el.naturalWidth > 0), "the preview", 120_000);
  // the keyboard stays in the sheet
  const inSheet = () => page.evaluate(() => !!document.activeElement?.closest("#buyOv .sheet"));
  assert.equal(await inSheet(), true, "focus moved in");
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press("Tab");
    assert.equal(await inSheet(), true, `after ${i + 1} Tab`);
  }
  for (const size of widths) {
    await page.setViewportSize(size);
    await screenshot(page, `buy-sheet-${size.width}`);
  }
  await page.setViewportSize(widths[0]);
  await assertAccessible(page, "the buy sheet");
  await page.keyboard.press("Escape");
  assert.equal(await shown(page, "buyOv"), false);
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.buy), "skin.cop", "focus back on the card");
  // a click on the backdrop closes it too
  await cop.click();
  await page.mouse.click(5, 5);
  assert.equal(await shown(page, "buyOv"), false);

  // while the request runs nothing in the sheet can be pressed
  await control("/__dev/fault", { path: "/api/buy", delayMs: 1500, times: 1 });
  await cop.click();
  await page.click("#buyYes");
  assert.equal(await text(page, "buyYes"), "קונה…");
  assert.equal(await page.locator("#buyYes").isDisabled(), true);
  assert.equal(await page.locator("#buyNo").isDisabled(), true);
  await page.keyboard.press("Escape");
  assert.equal(await shown(page, "buyOv"), true, "Escape waits for the answer");
  await until(async () => !(await shown(page, "buyOv")), "the sheet closed after the purchase");
  assert.equal(await text(page, "coins"), "1,300");

  // a card beyond the balance says what is missing, and its sheet cannot confirm
  await until(async () => (await page.locator("#daily .item small.short").count()) > 0, "the unaffordable cards");
  const hipster = page.locator('#daily .item:has([data-gift="skin.hipster"])');
  assert.equal(await hipster.locator("small.short").textContent(), "חסרים 100 מטבעות");
  assert.equal(await hipster.locator("button[data-buy]").isDisabled(), true);
  await hipster.locator("button[data-gift]").click();
  assert.equal(await text(page, "buyYes"), "שלח ב-1,400");
  assert.equal(await text(page, "buyAfter"), "חסרים 100 מטבעות");
  assert.equal(await page.locator("#buyYes").isDisabled(), true);
  await assertAccessible(page, "the gift sheet");
  await page.click("#buyNo");
  // the featured card shows the day's price struck through and the discount; a reader hears coins
  const price = page.locator('#featured .item:has([data-gift="glider.storm"]) .price');
  assert.equal(await price.locator(".was").textContent(), "1400");
  assert.equal(await price.locator(".deal").textContent(), "-20%");
  assert.equal(await price.locator(".sr").allTextContents().then((t) => t.join("")), "במקום 1400,  מטבעות");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("long work shows itself: a placeholder before the first state, the check, and retries between attempts", async () => {
  await freshLauncher();
  const context = await ctx.world.browser.newContext({ viewport: widths[0] });
  const page = await context.newPage();
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/api/state", async (route) => {
    await held;
    await route.continue();
  });
  await control("/__dev/fault", { path: "/game/manifest.json", delayMs: 2500, times: 1 });
  await page.goto(ctx.world.url, { waitUntil: "domcontentloaded" });
  assert.equal(await text(page, "mainBtn"), "…");
  assert.equal(await page.locator("#mainBtn").getAttribute("aria-label"), "טוען");
  assert.equal(await page.locator("#mainBtn").isDisabled(), true);
  release();
  // the start-up check waits for the slow manifest
  await until(async () => (await text(page, "mainBtn")) === "בודק קבצים…", "the check under way");
  assert.equal(await page.locator("#mainBtn").isDisabled(), true);
  await until(async () => (await text(page, "mainBtn")) === "התקן" && !(await page.locator("#mainBtn").isDisabled()), "the install offer", 30_000);

  // every file fails for a while: the sub-line counts the attempts and the pause
  await control("/__dev/fault", { prefix: "/game/blob/", status: 500 });
  await page.click("#mainBtn");
  await until(async () => /^ניסיון 2 מתוך 5 · שוב בעוד [1-3] ש׳$/.test(await text(page, "stSub")), "the second attempt's pause", 20_000);
  assert.equal(await page.locator("#prog").getAttribute("role"), "progressbar");
  assert.equal(await page.locator("#prog").getAttribute("aria-valuenow"), "0");
  await screenshot(page, "retry-1280");
  await page.setViewportSize(widths[1]);
  await screenshot(page, "retry-480");
  await control("/__dev/faults/clear");
  await until(async () => (await text(page, "mainBtn")) === "התחבר", "the finished download", 60_000);
  await context.close();
});

test("failures read as sentences with the technical text behind a toggle, selectable and never cut", async () => {
  await control("/__dev/fault", { path: "/game/manifest.json", status: 500 });
  const page = await openLauncher(ctx.world, { viewport: widths[1], reducedMotion: "reduce" });
  const sub = page.locator("#stSub");
  await until(async () => (await sub.locator(".plain").count()) > 0, "the failed check", 40_000);
  const error = await page.evaluate(() => fetch("/api/state").then((r) => r.json()).then((s) => s.progress.error));
  assert.match(error, /HTTP 500/);
  assert.equal(await sub.locator(".plain").textContent(), `${error.slice(0, error.indexOf(": "))}. נסה שוב בעוד כמה דקות.`);
  assert.equal(await sub.locator("summary").textContent(), "פרטים");
  assert.equal(await sub.locator(".tech").isVisible(), false);
  await sub.locator("summary").click();
  assert.equal(await sub.locator(".tech").textContent(), error);
  assert.equal(await sub.evaluate((el) => getComputedStyle(el).userSelect), "text");
  assert.equal(await sub.evaluate((el) => el.scrollHeight <= el.clientHeight + 1 || el.title.includes(el.querySelector(".plain").textContent)), true, "nothing cut without its title");
  const plainBox = await sub.locator(".plain").evaluate((el) => [el.scrollWidth, el.clientWidth, el.getBoundingClientRect().right, innerWidth]);
  assert.ok(plainBox[2] <= plainBox[3], `within the window: ${plainBox}`);
  await screenshot(page, "error-480");
  await page.setViewportSize(widths[0]);
  await screenshot(page, "error-1280");
  await page.context().close();
});

test("friends: one request per send, bad messages in red, incoming requests counted on the navigation", async () => {
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", clock: true });
  await signedIn(page);
  await go(page, "friends");
  await control("/__dev/fault", { path: "/api/friends/add", delayMs: 800, times: 1 });
  await page.fill("#fName", "Itai");
  await page.press("#fName", "Enter");
  await page.press("#fName", "Enter");
  assert.equal(await page.locator("#fAdd").isDisabled(), true);
  await until(async () => (await text(page, "fMsg")) === "הבקשה נשלחה", "the sent message");
  assert.equal((await serverLog()).filter((e) => e === "POST /api/friends/add").length, 1);
  assert.equal(await page.locator("#fMsg").getAttribute("class"), "msg good");
  await page.fill("#fName", "Itai");
  await page.click("#fAdd");
  await until(async () => (await page.locator("#fMsg").getAttribute("class")) === "msg bad", "the refusal in red");

  await go(page, "home");
  const nav = page.locator('#nav button[data-p="friends"]');
  assert.equal(await nav.locator(".badge").count(), 0);
  await asPlayer("dev-admin-token", "POST", "/api/friends/add", { name: "Noa" });
  await page.clock.runFor(30_000);
  await until(async () => (await nav.locator(".badge").count()) === 1, "the badge");
  assert.equal(await nav.locator(".badge").textContent(), "1");
  assert.equal(await nav.locator(".sr").textContent(), ", בקשת חברות אחת חדשה");
  assert.equal(await nav.locator(".badge").getAttribute("aria-hidden"), "true");
  await page.context().close();
});

test("news with a 200-character word and an English-first body fits its card at every width", async () => {
  const word = "א".repeat(100) + "b".repeat(100);
  await control("/__dev/news", {
    news: [
      { id: 1, title: word, body: `${word} end`, created: Date.UTC(2026, 0, 5) },
      { id: 2, title: "Season 5", body: "Season 5 is live!\nהנחה ב-15% על הכל", created: Date.UTC(2026, 0, 6) },
    ],
  });
  const page = await openLauncher(ctx.world);
  await until(async () => (await page.locator("#news article").count()) === 2, "the news");
  for (const width of [1280, 900, 700, 480]) {
    await page.setViewportSize({ width, height: 800 });
    const fits = await page.evaluate(() => {
      const box = document.querySelector(".box.news").getBoundingClientRect();
      return [...document.querySelectorAll("#news article, #news article *")].every((el) => {
        const r = el.getBoundingClientRect();
        return r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
      });
    });
    assert.equal(fits, true, `${width}: everything inside the news box`);
    if (width === 480) await screenshot(page, "news-480");
  }
  const dirs = await page.locator("#news article").nth(1).locator("p").evaluateAll((ps) => ps.map((p) => [p.textContent, getComputedStyle(p).direction]));
  assert.deepEqual(dirs, [
    ["Season 5 is live!", "ltr"],
    ["הנחה ב-15% על הכל", "rtl"],
  ]);
  await page.context().close();
});

test("settings and admin cannot surprise: install buttons need a game, armed buttons fall back, shop lists search", async () => {
  await freshLauncher();
  const page = await openLauncher(ctx.world, { hash: "#token=dev-admin-token", clock: true });
  await signedIn(page);
  await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
  await go(page, "settings");
  for (const id of ["openDir", "verify", "uninstall"]) assert.equal(await page.locator(`#${id}`).isDisabled(), true, id);
  await go(page, "home");
  await install(page);
  await go(page, "settings");
  for (const id of ["openDir", "verify", "uninstall"]) assert.equal(await page.locator(`#${id}`).isDisabled(), false, id);
  await page.click("#uninstall");
  assert.equal(await text(page, "uninstall"), "לחץ שוב לאישור");
  await page.clock.runFor(5_000);
  assert.equal(await text(page, "uninstall"), "הסר התקנה");
  assert.equal(await page.locator("#uninstall").getAttribute("data-sure"), "");

  await go(page, "admin");
  await until(async () => (await page.locator("#aF1 option").count()) > 100, "the shop lists");
  await page.fill("#aShopFind", "סערה");
  const visible = await page.locator("#aF2 option").evaluateAll((os) => os.filter((o) => !o.hidden).map((o) => o.textContent));
  assert.ok(visible.length >= 1 && visible.length < 10, visible.join(", "));
  assert.ok(visible.some((t) => t.startsWith("סערה")), visible.join(", "));
  const clipped = await page.locator("#aF1").evaluate((el) => el.scrollWidth > el.clientWidth + 1);
  assert.equal(clipped, false);
  await assertAccessible(page, "the admin console");
  await page.context().close();
});

test("small windows: a compact one-line header; a failed preview shows the card, not a broken picture", async () => {
  state().shopOverride = offer;
  const context = await ctx.world.browser.newContext({ viewport: widths[1] });
  const page = await context.newPage();
  await page.route("**/models/**", (route) => route.abort());
  await page.goto(`${ctx.world.url}#token=dev-admin-token`);
  await signedIn(page);
  const heights = await page.evaluate(() => [document.querySelector("aside").offsetHeight, document.querySelector("header.top").offsetHeight]);
  assert.ok(heights[0] + heights[1] <= 100, `sidebar and header: ${heights}`);
  const bar = await page.evaluate(() => {
    const lines = (el) => Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight || "18"));
    return { title: lines(document.getElementById("stTitle")), btn: document.getElementById("mainBtn").getBoundingClientRect().height };
  });
  assert.ok(bar.btn < 80, JSON.stringify(bar));
  await screenshot(page, "compact-480");
  await go(page, "shop");
  await cardsDrawn(page);
  const skins = page.locator('#p-shop img.model-preview[data-preview^="skin."]');
  await until(() => skins.evaluateAll((els) => els.every((el) => el.alt === "תצוגת הפריט לא נטענה")), "the failed previews", 60_000);
  assert.deepEqual(await skins.evaluateAll((els) => [...new Set(els.map((el) => getComputedStyle(el).visibility))]), ["hidden"]);
  await context.close();
});

test("axe finds nothing on any page or state, signed out and in, with the forced-update overlay", async () => {
  state().shopOverride = offer;
  await asPlayer("dev-player-itai", "POST", "/api/friends/add", { name: "Admin" });
  for (const viewport of widths) {
    const out = await openLauncher(ctx.world, { viewport, reducedMotion: "reduce" });
    await until(async () => (await text(out, "cfState")) === "שרת: מחובר", "the start-up");
    await until(async () => !(await out.locator("#mainBtn").isDisabled()), "the offer");
    for (const p of ["home", "shop", "friends", "settings"]) {
      await go(out, p);
      if (p === "shop") await cardsDrawn(out);
      await assertAccessible(out, `signed out, ${p}, ${viewport.width}`);
    }
    await out.context().close();

    const page = await openLauncher(ctx.world, { viewport, hash: "#token=dev-admin-token", reducedMotion: "reduce" });
    await signedIn(page);
    await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
    for (const p of ["home", "shop", "friends", "settings", "admin"]) {
      await go(page, p);
      if (p === "shop") await cardsDrawn(page);
      if (p === "friends") await until(async () => (await page.locator("#fReqs .frow").count()) === 1, "the request");
      if (p === "admin") await until(async () => (await text(page, "kUsers")) !== "–", "the figures");
      await assertAccessible(page, `signed in, ${p}, ${viewport.width}`);
    }
    await page.fill("#aUser", "nobody");
    await page.click("#aFind");
    await until(async () => (await text(page, "aUserInfo")) !== "", "the refused lookup");
    await page.click("#aMaintOff");
    await until(async () => (await page.locator("#toast").getAttribute("class")) === "on", "the toast");
    await assertAccessible(page, `toast and message line, ${viewport.width}`);
    await page.context().close();
  }
  await control("/__dev/launcher", { release: { version: "9.9.9", zipSha256: "0".repeat(64), exeSha256: "0".repeat(64), notes: "" } });
  const forced = await openLauncher(ctx.world, { reducedMotion: "reduce" });
  await until(() => shown(forced, "lforceRetry"), "the failed forced update", 30_000);
  await assertAccessible(forced, "the forced-update overlay");
  await forced.context().close();
});
