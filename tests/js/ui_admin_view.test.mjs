import { test } from "node:test";
import assert from "node:assert/strict";
import * as view from "../../ui/src/admin_view.js";
import { catalogueItems } from "../../ui/src/cosmetics/catalogue.js";

test("the target is the looked-up id, else the trimmed field text; an empty coins field is 0", () => {
  const cases = [
    [{ id: "2", name: "Noa" }, "Itai", "2"],
    [null, "  Noa \n", "Noa"],
    [null, "", ""],
    [null, undefined, ""],
  ];
  for (const [selected, text, want] of cases) assert.equal(view.adminTarget(selected, text), want, JSON.stringify([selected, text]));
  for (const [text, want] of [["", 0], ["  ", 0], ["-250", -250], ["40", 40]]) assert.equal(view.coinsDelta(text), want, text);
});

test("player lines count owned items and mark a ban", () => {
  const noa = { id: "2", name: "Noa", coins: 2400, owned: ["a", "b"], wins: 3, banned: false };
  assert.equal(view.playerLine(noa), "Noa · 2400 מטבעות · 2 פריטים · 3 ניצחונות");
  assert.equal(view.playerLine({ ...noa, banned: true, owned: undefined }), "Noa · 2400 מטבעות · 0 פריטים · 3 ניצחונות · חסום");
  assert.equal(view.lockerLine(noa), "Noa · 2 פריטים");
});

test("item options: id as value, name with rarity as text, escaped, only the given id marked", () => {
  const items = [
    { id: "skin.a", name: "<A>", rarity: "epic", price: 1400 },
    { id: 'x"y', name: "B", rarity: "odd", price: 0 },
  ];
  assert.equal(
    view.itemOptionsHtml(items, "skin.a"),
    '<option value="skin.a" selected>&lt;A&gt; (אפי)</option><option value="x&quot;y">B ()</option>',
  );
  assert.ok(!view.itemOptionsHtml(items, "not.there").includes("selected"));
  const priced = view.pricedItems(catalogueItems());
  assert.ok(priced.length > 0 && priced.every((it) => it.price > 0));
  assert.ok(!priced.some((it) => it.id === "pick.default"), "free items stay out");
});

test("server rows show a state dot and the load; none gets one spanning row", () => {
  const html = view.serverRowsHtml([
    { name: "EU <1>", online: true, players: 3, max: 50 },
    { name: "IL", online: "yes", players: 0, max: 20 },
  ]);
  assert.equal(
    html,
    '<tr><td class="ltr">EU &lt;1&gt;</td><td><i class="dot ok"></i>פעיל</td><td>3/50</td></tr>' +
      '<tr><td class="ltr">IL</td><td><i class="dot bad"></i>כבוי</td><td>0/20</td></tr>',
  );
  for (const none of [[], undefined]) assert.equal(view.serverRowsHtml(none), '<tr><td colspan="3">אין שרתים רשומים</td></tr>');
});

test("recent purchases name the item from the catalogue or fall back to its id; news rows carry their id", () => {
  const nameOf = (id) => ({ "pick.axe": "גרזן" })[id];
  assert.equal(
    view.recentRowsHtml([{ name: "Noa", item: "pick.axe", price: 600 }, { name: "I&I", item: "skin.<x>", price: 1 }], nameOf),
    '<tr><td class="ltr">Noa</td><td>גרזן</td><td>600</td></tr><tr><td class="ltr">I&amp;I</td><td>skin.&lt;x&gt;</td><td>1</td></tr>',
  );
  assert.equal(view.recentRowsHtml(undefined, nameOf), "");
  assert.equal(
    view.newsRowsHtml([{ id: 3, title: "<i>t</i>" }, null]),
    '<div class="anews"><span dir="auto">&lt;i&gt;t&lt;/i&gt;</span><button type="button" class="btn" data-delnews="3" aria-label="מחק: &lt;i&gt;t&lt;/i&gt;">מחק</button></div>',
  );
});

test("the launcher upload message gives the size and the download address", () => {
  assert.equal(view.launcherUploadText(12_345_678, "http://127.0.0.1:47300"), "הלאנצ'ר עלה (12.3 MB). כתובת ההורדה: http://127.0.0.1:47300/download");
});
