import { test } from "node:test";
import assert from "node:assert/strict";
import { buyText, itemCard, shopGrids, shopTimerText } from "../../ui/src/shop_view.js";
import { friendsView, presenceOf } from "../../ui/src/friends_view.js";

test("the timer line counts whole hours and minutes to the next UTC midnight", () => {
  const cases = [
    [Date.UTC(2026, 2, 14, 23, 59, 30), "0 שעות ו-0 דקות"],
    [Date.UTC(2026, 2, 14, 0, 0, 0), "24 שעות ו-0 דקות"],
    [Date.UTC(2026, 2, 14, 22, 0, 1), "1 שעות ו-59 דקות"],
    [Date.UTC(2026, 11, 31, 12, 30, 0), "11 שעות ו-30 דקות"], // across the year's end
  ];
  for (const [now, want] of cases) assert.equal(shopTimerText(now), `החנות מתחלפת בעוד ${want}`, new Date(now).toISOString());
});

test("odd offers: unknown ids get a card without actions, non-text ids are skipped", () => {
  const grids = shopGrids({ featured: ['<img src=x onerror="1">', 7, null], daily: "nope" }, []);
  assert.equal(grids.daily, "");
  assert.equal((grids.featured.match(/class="item/g) ?? []).length, 1);
  assert.ok(grids.featured.includes("&lt;img src=x onerror=&quot;1&quot;&gt;"));
  assert.ok(!grids.featured.includes("<img"), "no markup of the id, and no preview to draw");
  assert.ok(!grids.featured.includes("<button"));
  assert.equal(shopGrids(undefined, []).featured, "");
});

test("a card's buttons follow ownership; the sheet text uses the shop price", () => {
  const shop = { featured: ["skin.cop"], daily: [] };
  assert.match(itemCard("skin.cop", true, shop, []), /data-buy="skin.cop".*data-gift="skin.cop"/);
  const owned = itemCard("skin.cop", true, shop, ["skin.cop"]);
  assert.ok(!owned.includes("data-buy") && owned.includes("data-gift") && owned.includes("בבעלותך"));
  assert.equal(buyText("skin.cop", shop, 1234567), "השוטר · 1100 מטבעות · יש לך 1234567");
  assert.equal(buyText("skin.cop", null, undefined), "השוטר · 1400 מטבעות · יש לך 0");
});

test("friends lists: presence, order, the empty hint and escaped names", () => {
  const cases = [
    [{ online: true, playing: true }, "frow play", "במשחק"],
    [{ online: false, playing: true }, "frow play", "במשחק"],
    [{ online: true, playing: false }, "frow on", "מחובר"],
    [{}, "frow", "לא מחובר"],
  ];
  for (const [f, cls, state] of cases) assert.deepEqual(presenceOf(f), { cls, state }, JSON.stringify(f));
  const only = friendsView({ friends: [], incoming: [{ id: "9", name: "Z" }], outgoing: [] });
  assert.equal(only.list, '<p class="hint">עוד אין לך חברים.</p>', "incoming requests alone leave the hint");
  assert.equal(only.showRequests, true);
  const v = friendsView({ friends: [{ id: '"x', name: "<b>A</b>" }], incoming: [], outgoing: [{ id: "2", name: "B" }, null] });
  assert.equal(v.showRequests, false);
  assert.ok(v.list.indexOf("&lt;b&gt;A&lt;/b&gt;") < v.list.indexOf("ממתין לאישור"), "friends before outgoing requests");
  assert.ok(v.list.includes('data-frm="&quot;x"'));
  assert.deepEqual(friendsView(undefined), { showRequests: false, requests: "", list: '<p class="hint">עוד אין לך חברים.</p>' });
});

test("prices: the struck daily price and discount on featured cards, coins missing, and the sheet's labels", async () => {
  const { priceHtml, coinsShort, confirmLabel, afterText } = await import("../../ui/src/shop_view.js");
  const shop = { featured: ["skin.cop"], daily: ["skin.hipster"] };
  const struck = priceHtml("skin.cop", shop);
  assert.match(struck, /<s class="was" aria-hidden="true">1400<\/s><span class="deal" aria-hidden="true">-20%<\/span>/);
  assert.match(struck, /<span>1100<\/span><span class="sr"> מטבעות<\/span>/);
  assert.doesNotMatch(priceHtml("skin.hipster", shop), /class="was"/);
  const cases = [
    ["skin.cop", 1000, 100],
    ["skin.cop", 1100, 0],
    ["skin.hipster", 0, 1400],
  ];
  for (const [id, coins, short] of cases) assert.equal(coinsShort(id, shop, coins), short, `${id} ${coins}`);
  const card = itemCard("skin.hipster", false, shop, [], { coins: 400 });
  assert.match(card, /<small class="short">חסרים 1,000 מטבעות<\/small>/);
  assert.match(card, /data-buy="skin.hipster" aria-label="קנה ההיפסטר" disabled>קנה</);
  assert.match(card, /data-gift="skin.hipster" aria-label="מתנה: ההיפסטר">מתנה</);
  assert.match(itemCard("skin.hipster", false, shop, [], { coins: 5000, offline: true }), /aria-label="מתנה: ההיפסטר" disabled>/);
  assert.equal(confirmLabel(false, 1100, false), "קנה ב-1,100");
  assert.equal(confirmLabel(true, 1100, false), "שלח ב-1,100");
  assert.equal(confirmLabel(false, 1100, true), "קונה…");
  assert.equal(confirmLabel(true, 1100, true), "שולח…");
  assert.equal(afterText(1100, 2400), "אחרי הרכישה יישארו לך 1,300 מטבעות");
  assert.equal(afterText(1400, 1300), "חסרים 100 מטבעות");
});
