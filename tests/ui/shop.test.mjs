// The daily shop against the real launcher and the devserver: cards, prices,
// tags and previews, a purchase, refusals, gifts to a friend and their arrival
// in the friend's inbox, the timer line, signed-out clicks and screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import { asPlayer, control, openLauncher, screenshot, serverLog, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const noFriends = 'אין לך עדיין חברים. מוסיפים חברים בעמוד "חברים".';
const state = () => ctx.world.dev.dev.state;

// The day's offer for the test: two epic skins, one featured and one daily; Noa owns pick.default.
const offer = {
  featured: ["skin.cop", "glider.storm"],
  daily: ["skin.hipster", "pick.hammer", "skin.ninja", "pick.default", "skin.no.such", "skin.kid.arctic"],
};

async function shopPage(token, options = {}) {
  const page = await openLauncher(ctx.world, { hash: token ? `#token=${token}` : "", ...options });
  if (token) await until(() => shown(page, "profileBox"), "the signed-in view");
  else await until(async () => (await text(page, "cfState")) === "שרת: מחובר", "the start-up");
  await page.click('#nav button[data-p="shop"]');
  await until(async () => (await page.locator("#daily > .item").count()) === offer.daily.length || (await text(page, "shopTimer")) === "אין חיבור לחנות", "the cards");
  return page;
}

const previewsDrawn = (page) =>
  until(
    () =>
      page.locator("img.model-preview").evaluateAll((els) =>
        // drawn at the size the card shows it, in device pixels
        els.every((el) => el.src.startsWith("data:image/png") && el.complete && el.naturalWidth === Math.round(el.clientWidth * devicePixelRatio) && el.naturalHeight === Math.round(el.clientHeight * devicePixelRatio)),
      ),
    "every preview drawn",
    120_000,
  );

// One line per card: classes, tag, small line, name, price, buttons.
const cards = (page, grid) =>
  page.locator(`#${grid} > .item`).evaluateAll((els) =>
    els.map((el) =>
      [
        el.className,
        el.querySelector(".owned, .newtag")?.textContent ?? "-",
        el.querySelector("small")?.textContent,
        el.querySelector("b")?.textContent,
        // the day's price struck through, the price, the discount; the coins a reader hears are checked apart
        el.querySelector(".price")
          ? `${el.querySelector(".price .was") ? `${el.querySelector(".price .was").textContent}>` : ""}${el.querySelector(".price > span:not([class])").textContent}${el.querySelector(".price .deal") ? ` ${el.querySelector(".price .deal").textContent}` : ""}`
          : "-",
        [...el.querySelectorAll("button")].map((b) => b.textContent).join("+") || "-",
      ].join(" | "),
    ),
  );

test("cards: featured and daily prices, tags, an unknown id, previews, and screenshots", async () => {
  state().shopOverride = offer;
  const page = await shopPage("dev-player-noa");
  assert.equal(await page.locator("#p-shop h3").first().textContent(), "מוצגים · 20% הנחה");
  assert.deepEqual(await cards(page, "featured"), [
    "item big | - | אפי · סקין | השוטר | 1400>1100 -20% | קנה+מתנה",
    "item big | - | אפי · מצנח | סערה | 1400>1100 -20% | קנה+מתנה",
  ]);
  assert.deepEqual(await cards(page, "daily"), [
    "item | - | אפי · סקין | ההיפסטר | 1400 | קנה+מתנה",
    "item | - | לא נפוץ · מכוש | פטיש בנאי | 600 | קנה+מתנה",
    "item | חדש! | אפי · סקין | הנינג'ה | 1400 | קנה+מתנה",
    "item | בבעלותך | רגיל · מכוש | מכוש רגיל | 0 | מתנה",
    "item unknown | - | skin.no.such | פריט לא זמין | - | -",
    "item | - | נדיר · סקין | הילד קרח | 900 | קנה+מתנה",
  ]);
  const rar = await page.locator("#featured > .item").first().evaluate((el) => el.style.getPropertyValue("--rar"));
  assert.equal(rar, "#b65cff");
  await previewsDrawn(page);
  const alts = await page.locator("#featured img.model-preview").evaluateAll((els) => els.map((el) => el.alt));
  assert.deepEqual(alts, ["השוטר", "סערה"]);
  const fit = await page.evaluate(() =>
    [...document.querySelectorAll(".item")].every((card) => {
      const box = card.getBoundingClientRect();
      return [...card.querySelectorAll("*")].every((el) => {
        const r = el.getBoundingClientRect();
        return r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.bottom <= box.bottom + 0.5;
      });
    }),
  );
  assert.equal(fit, true, "nothing sticks out of a card");
  await screenshot(page, "shop-1280x780");
  await page.setViewportSize({ width: 900, height: 700 });
  await screenshot(page, "shop-900x700");
  await page.click('#featured button[data-buy="skin.cop"]');
  await screenshot(page, "buy-sheet-900x700");
  await page.setViewportSize({ width: 1280, height: 780 });
  await screenshot(page, "buy-sheet-1280x780");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a purchase end to end: coins, owned tag, toast; a refusal keeps the sheet open", async () => {
  state().shopOverride = offer;
  const page = await shopPage("dev-player-noa");
  await page.click('#featured button[data-buy="skin.cop"]');
  assert.equal(await shown(page, "buyOv"), true);
  assert.equal(await text(page, "buyTitle"), "רכישה");
  assert.equal(await text(page, "buyText"), "השוטר · 1100 מטבעות · יש לך 2400");
  assert.equal(await shown(page, "giftRow"), false);
  assert.equal(await shown(page, "giftMsgRow"), false);
  await page.click("#buyYes");
  await until(async () => (await text(page, "toast")) === "נוסף ללוקר שלך. בחר אותו בלוקר שבמשחק.", "the toast");
  assert.equal(await shown(page, "buyOv"), false);
  assert.equal(await text(page, "coins"), "1,300");
  await until(async () => (await cards(page, "featured"))[0] === "item big | בבעלותך | אפי · סקין | השוטר | 1400>1100 -20% | מתנה", "the owned card");
  assert.deepEqual(state().purchases.map((p) => [p.by, p.item, p.price, p.to]), [["Noa", "skin.cop", 1100, null]]);

  // too few coins now: the card says so and cannot be bought
  const ninja = page.locator('#daily .item:has(button[data-buy="skin.ninja"])');
  assert.equal(await ninja.locator("small.short").textContent(), "חסרים 100 מטבעות");
  assert.equal(await page.locator('#daily button[data-buy="skin.ninja"]').isDisabled(), true);
  // the server alone decides: a balance spent elsewhere meanwhile is its refusal, the sheet stays
  await control("/__dev/profile", { token: "dev-player-noa", coins: 550 });
  await page.click('#daily button[data-buy="pick.hammer"]');
  await page.click("#buyYes");
  await until(async () => (await text(page, "buyErr")) === "אין לך מספיק מטבעות", "the refusal");
  assert.equal(await shown(page, "buyOv"), true);
  // the refusal brings the balance up to date, and the confirm cannot fail again
  await until(async () => (await text(page, "buyAfter")) === "חסרים 50 מטבעות", "the new balance in the sheet");
  assert.equal(await page.locator("#buyYes").isDisabled(), true);
  await page.click("#buyNo");
  assert.equal(await shown(page, "buyOv"), false);
  assert.equal(await text(page, "coins"), "550");
  await page.context().close();
});

test("a 401 during a purchase signs the page out and shows the error in the sheet", async () => {
  state().shopOverride = offer;
  const page = await shopPage("dev-player-noa");
  await control("/__dev/fault", { path: "/api/buy", status: 401, body: '{"error":"פג תוקף ההתחברות"}', times: 1 });
  await page.click('#daily button[data-buy="pick.hammer"]');
  await page.click("#buyYes");
  await until(async () => (await text(page, "buyErr")) === "פג תוקף ההתחברות", "the 401 text");
  assert.equal(await shown(page, "buyOv"), true);
  assert.equal(await shown(page, "userBox"), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("keld_token")), null);
  await page.context().close();
});

test("gift mode: no friends, friends arriving, a blank message sent empty, the gift in the friend's inbox", async () => {
  state().shopOverride = offer;
  const itai = await openLauncher(ctx.world, { hash: "#token=dev-player-itai", clock: true });
  await until(() => shown(itai, "profileBox"), "Itai's profile");
  const page = await shopPage("dev-player-noa");
  // friends made after the page's own loads
  await asPlayer("dev-player-itai", "POST", "/api/friends/add", { name: "Noa" });
  await asPlayer("dev-player-noa", "POST", "/api/friends/accept", { id: "3" });
  // the page has not loaded friends yet; the load the sheet starts is slow
  await control("/__dev/fault", { path: "/api/friends", delayMs: 1500, times: 1 });
  await page.click('#daily button[data-gift="pick.hammer"]');
  assert.equal(await text(page, "buyTitle"), "מתנה לחבר");
  assert.equal(await text(page, "buyErr"), noFriends);
  assert.equal(await page.locator("#buyYes").isDisabled(), true);
  assert.equal(await page.locator("#giftTo option").count(), 0);
  assert.equal(await shown(page, "giftRow"), true);
  assert.equal(await shown(page, "giftMsgRow"), true);
  assert.equal(await page.locator("#giftMsg").getAttribute("maxlength"), "80");
  await until(async () => (await page.locator("#giftTo option").count()) === 1, "the friends list");
  assert.deepEqual(await page.locator("#giftTo option").evaluateAll((os) => os.map((o) => [o.value, o.textContent])), [["3", "Itai"]]);
  assert.equal(await text(page, "buyErr"), "");
  assert.equal(await page.locator("#buyYes").isDisabled(), false);
  await screenshot(page, "gift-sheet-1280x780");

  const sent = [];
  page.on("request", (r) => r.url().endsWith("/api/gift") && r.method() === "POST" && sent.push(r.postDataJSON()));
  await page.fill("#giftMsg", "    ");
  await page.click("#buyYes");
  await until(async () => (await text(page, "toast")) === "המתנה נשלחה ל-Itai", "the gift toast");
  assert.deepEqual(sent, [{ item: "pick.hammer", toId: "3", msg: "" }]);
  assert.equal(await shown(page, "buyOv"), false);
  assert.equal(await text(page, "coins"), "1,800");

  // a second gift with a message; the friend's refresh shows both in the inbox
  await page.click('#featured button[data-gift="glider.storm"]');
  await until(async () => !(await page.locator("#buyYes").isDisabled()), "the friends");
  await page.fill("#giftMsg", "  <b>תהנה</b>  ");
  await page.click("#buyYes");
  await until(async () => (await text(page, "coins")) === "700", "the second gift paid");
  assert.equal(await shown(page, "buyOv"), false);
  await itai.clock.runFor(30_000);
  await until(async () => (await itai.locator("#inbox article").count()) === 2, "Itai's inbox");
  const inbox = await itai.locator("#inbox article").evaluateAll((as) => as.map((a) => [...a.children].map((c) => c.textContent).join(" | ")));
  assert.deepEqual(inbox, ["מתנה | פטיש בנאי | מאת Noa", 'מתנה | סערה | מאת Noa · "<b>תהנה</b>"']);
  assert.deepEqual([...page.errors, ...itai.errors], []);
  await page.context().close();
  await itai.context().close();
});

test("the timer line at 23:59:30 UTC, and an unreachable shop keeps its cards", async () => {
  state().shopOverride = offer;
  const page = await shopPage("", { clock: { time: Date.UTC(2026, 2, 14, 23, 59, 30) } });
  assert.equal(await text(page, "shopTimer"), "החנות מתחלפת בעוד 0 שעות ו-0 דקות");
  await page.click('#nav button[data-p="home"]');
  await page.clock.setSystemTime(Date.UTC(2026, 2, 15, 10, 14, 30));
  await page.click('#nav button[data-p="shop"]');
  await until(async () => (await text(page, "shopTimer")) === "החנות מתחלפת בעוד 13 שעות ו-45 דקות", "the next day's line");
  await control("/__dev/fault", { path: "/api/shop", status: 503 });
  await page.click('#nav button[data-p="home"]');
  await page.click('#nav button[data-p="shop"]');
  await until(async () => (await text(page, "shopTimer")) === "אין חיבור לחנות", "the offline line");
  assert.equal(await page.locator("#daily > .item").count(), offer.daily.length, "the cards stay");
  await page.context().close();
});

test("signed out, buy and gift start the sign-in instead of the sheet", async () => {
  state().shopOverride = offer;
  const page = await shopPage("");
  assert.equal((await cards(page, "daily"))[3], "item | - | רגיל · מכוש | מכוש רגיל | 0 | קנה+מתנה", "nothing owned");
  for (const button of ['[data-buy="pick.hammer"]', '[data-gift="pick.hammer"]']) {
    const before = ctx.world.opened().length;
    await page.click(`#daily button${button}`);
    await until(() => ctx.world.opened().length > before, `${button}: the sign-in address`);
    // the launcher opens the address before its answer reaches the page
    await until(async () => (await text(page, "loginTop")) === "ממשיכים בדפדפן…", `${button}: the waiting sign-in button`);
    assert.equal(await shown(page, "buyOv"), false, button);
  }
  assert.equal((await serverLog()).some((e) => e.startsWith("POST /api/buy") || e.startsWith("POST /api/gift")), false);
  await page.context().close();
});

test("the page starts without three.js, and the shop's pictures still come", async () => {
  state().shopOverride = offer;
  const page = await openLauncher(ctx.world);
  await until(async () => (await text(page, "cfState")) === "שרת: מחובר", "the start-up");
  // three.js names itself in its messages, which minifying keeps; the picture
  // worker warms up on its own thread from the start, so its modules do not count
  const scriptsWithThree = () =>
    page.evaluate(async () => {
      const workerFile = new URL("picture_worker.js", location.href).href;
      const workerText = await (await fetch(workerFile)).text();
      const workerModules = new Set([workerFile, ...[...workerText.matchAll(/"\.\/(chunks\/[^"]+\.js)"/g)].map((m) => new URL(m[1], location.href).href)]);
      const scripts = performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.endsWith(".js") && !workerModules.has(n));
      const texts = await Promise.all(scripts.map(async (s) => [s, await (await fetch(s)).text()]));
      // what the page's bundle imports before it runs, whoever else shares it
      const appText = await (await fetch(new URL("app.js", location.href))).text();
      const staticImports = [...appText.matchAll(/from"\.\/(chunks\/[^"]+\.js)"/g)].map((m) => new URL(m[1], location.href).href);
      const staticTexts = await Promise.all(staticImports.map(async (s) => [s, await (await fetch(s)).text()]));
      const withThree = [...texts, ...staticTexts].filter(([, t]) => t.includes("THREE.WebGLRenderer")).map(([s]) => s);
      return { scripts: scripts.length, three: [...new Set(withThree)] };
    });
  const atStart = await scriptsWithThree();
  assert.ok(atStart.scripts >= 1);
  assert.deepEqual(atStart.three, []);
  await page.click('#nav button[data-p="shop"]');
  await previewsDrawn(page);
  await page.context().close();
});
