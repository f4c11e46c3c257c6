// The devserver's shop and friends rules, over HTTP on a free loopback port.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { createDevServer } from "../../tools/devserver/server.mjs";
import { pricedItems, todaysOffer } from "../../tools/devserver/modules/shop.mjs";
import { catalogueItems } from "../../ui/src/cosmetics/catalogue.js";

let server;
before(async () => {
  server = await createDevServer({ port: 0 });
});
after(() => server.close());
beforeEach(() => server.dev.reset());

const tokens = { Admin: "dev-admin-token", Noa: "dev-player-noa", Itai: "dev-player-itai", Banned: "dev-player-banned" };
const player = (name) => server.dev.state.players.find((p) => p.name === name);

async function call(who, method, p, body) {
  const headers = { "content-type": "application/json" };
  if (who) headers.authorization = `Bearer ${tokens[who] ?? who}`;
  const res = await fetch(server.url + p, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
}

async function befriend(a, b) {
  assert.equal((await call(a, "POST", "/api/friends/add", { name: b })).status, 200);
  assert.equal((await call(b, "POST", "/api/friends/accept", { id: player(a).id })).status, 200);
}

test("the offer: two featured and six daily priced items, fixed per UTC date, new at midnight", () => {
  const state = { shopOverride: null };
  const priced = new Set(pricedItems().map((it) => it.id));
  assert.equal(priced.size, catalogueItems().filter((it) => it.price > 0).length);
  const day = Date.UTC(2026, 5, 1);
  const offer = todaysOffer(state, day);
  assert.equal(offer.featured.length, 2);
  assert.equal(offer.daily.length, 6);
  const all = [...offer.featured, ...offer.daily];
  assert.equal(new Set(all).size, 8, "no item twice");
  for (const id of all) assert.ok(priced.has(id), id);
  assert.deepEqual(todaysOffer(state, day + 86_399_999), offer, "the same all day");
  assert.notDeepEqual(todaysOffer(state, day + 86_400_000), offer, "the next day differs");
  const days = new Set(Array.from({ length: 30 }, (_, i) => JSON.stringify(todaysOffer(state, day + i * 86_400_000))));
  assert.ok(days.size >= 29, "a month of different offers");
  const override = { featured: ["pick.axe", "glider.storm"], daily: ["skin.cop"] };
  assert.deepEqual(todaysOffer({ shopOverride: override }, day), override);
});

test("GET /api/shop answers today's offer to anyone", async () => {
  const { status, body } = await call(null, "GET", "/api/shop");
  assert.equal(status, 200);
  assert.deepEqual(body.shop, todaysOffer(server.dev.state));
});

test("a purchase charges the shop price, adds the item and is recorded", async () => {
  const [featured] = todaysOffer(server.dev.state).featured;
  server.dev.state.shopOverride = { featured: [featured, "skin.cop"], daily: ["skin.cop.gold"] };
  const cases = [
    ["skin.cop", 1100],
    ["skin.hipster", 1400], // not featured: the full price
  ];
  let coins = 5000;
  player("Noa").coins = coins;
  for (const [item, price] of cases) {
    const { status, body } = await call("Noa", "POST", "/api/buy", { item });
    assert.equal(status, 200, item);
    coins -= price;
    assert.equal(body.profile.coins, coins, item);
    assert.ok(body.profile.owned.includes(item), item);
  }
  assert.deepEqual(
    server.dev.state.purchases.map(({ by, item, price, to }) => ({ by, item, price, to })),
    cases.map(([item, price]) => ({ by: "Noa", item, price, to: null })),
  );
  for (const p of server.dev.state.purchases) assert.ok(Math.abs(p.at - Date.now()) < 60_000);
});

test("refused purchases and gifts change nothing", async () => {
  await befriend("Noa", "Itai");
  player("Itai").owned = ["pick.axe"];
  const cases = [
    ["no token", null, "/api/buy", { item: "pick.axe" }, 401],
    ["banned", "Banned", "/api/buy", { item: "pick.axe" }, 403],
    ["unknown item", "Noa", "/api/buy", { item: "pick.nothing" }, 404, "הפריט לא קיים"],
    ["no item", "Noa", "/api/buy", {}, 404, "הפריט לא קיים"],
    ["owned", "Noa", "/api/buy", { item: "pick.default" }, 409, "הפריט כבר בלוקר שלך"],
    ["too few coins", "Itai", "/api/buy", { item: "pick.hammer" }, 402, "אין לך מספיק מטבעות"],
    ["gift of an unknown item", "Noa", "/api/gift", { item: "x", toId: "3" }, 404, "הפריט לא קיים"],
    ["gift to a stranger", "Noa", "/api/gift", { item: "pick.hammer", toId: "1" }, 403, "אפשר לשלוח מתנה רק לחבר"],
    ["gift to oneself", "Noa", "/api/gift", { item: "pick.hammer", toId: "2" }, 403, "אפשר לשלוח מתנה רק לחבר"],
    ["gift to nobody", "Noa", "/api/gift", { item: "pick.hammer", toId: "99" }, 403, "אפשר לשלוח מתנה רק לחבר"],
    ["gift the friend owns", "Noa", "/api/gift", { item: "pick.axe", toId: "3" }, 409, "לחבר כבר יש את הפריט הזה"],
    ["message of 81", "Noa", "/api/gift", { item: "pick.hammer", toId: "3", msg: "א".repeat(81) }, 400, "ההודעה ארוכה מ-80 תווים"],
    ["message not text", "Noa", "/api/gift", { item: "pick.hammer", toId: "3", msg: 5 }, 400, "הודעה לא חוקית"],
    ["gift too dear", "Itai", "/api/gift", { item: "pick.hammer", toId: "2" }, 402, "אין לך מספיק מטבעות"],
  ];
  const before = JSON.stringify(server.dev.state.players);
  for (const [what, who, p, body, status, error] of cases) {
    const answer = await call(who, "POST", p, body);
    assert.equal(answer.status, status, what);
    if (error) assert.equal(answer.body.error, error, what);
  }
  assert.equal(JSON.stringify(server.dev.state.players), before);
  assert.deepEqual(server.dev.state.purchases, []);
});

test("a gift charges the giver and reaches the friend's inbox, trimmed", async () => {
  await befriend("Noa", "Itai");
  server.dev.state.shopOverride = { featured: ["pick.ice", "skin.cop"], daily: [] };
  player("Noa").coins = 5000;
  const message = "ב".repeat(80);
  for (const [msg, kept] of [[undefined, ""], ["  יום הולדת שמח  ", "יום הולדת שמח"], [message, message]]) {
    const item = ["glider.storm", "pick.axe", "pick.ice"][server.dev.state.purchases.length];
    const { status, body } = await call("Noa", "POST", "/api/gift", { item, toId: "3", msg });
    assert.equal(status, 200, String(msg));
    assert.ok(!body.profile.owned.includes(item), "the giver does not get it");
    assert.deepEqual(player("Itai").inbox.at(-1), { from: "Noa", item, msg: kept });
  }
  assert.equal(player("Noa").coins, 5000 - 1400 - 600 - 1100);
  assert.deepEqual(server.dev.state.purchases.map((p) => p.to), ["Itai", "Itai", "Itai"]);
});

test("friends: requests, a crossed request, accept, remove, presence and refusals", async () => {
  const lists = async (who) => (await call(who, "GET", "/api/friends")).body;
  assert.deepEqual(await lists("Noa"), { friends: [], incoming: [], outgoing: [] });
  const refusals = [
    ["unknown", "Nobody", 404, "אין שחקן בשם הזה"],
    ["other case", "itai", 404, "אין שחקן בשם הזה"],
    ["not text", 7, 404, "אין שחקן בשם הזה"],
    ["oneself", "Noa", 400, "אי אפשר להוסיף את עצמך"],
  ];
  for (const [what, name, status, error] of refusals) {
    const answer = await call("Noa", "POST", "/api/friends/add", { name });
    assert.deepEqual([answer.status, answer.body.error], [status, error], what);
  }
  const sent = await call("Noa", "POST", "/api/friends/add", { name: "Itai" });
  assert.deepEqual(sent.body, { friends: [], incoming: [], outgoing: [{ id: "3", name: "Itai" }] });
  assert.deepEqual((await call("Noa", "POST", "/api/friends/add", { name: "Itai" })).body.error, "כבר שלחת בקשה לשחקן הזה");
  assert.deepEqual((await lists("Itai")).incoming, [{ id: "2", name: "Noa" }]);
  assert.equal((await call("Noa", "POST", "/api/friends/accept", { id: "3" })).status, 404, "one's own request");
  // Itai asking back makes them friends
  const crossed = await call("Itai", "POST", "/api/friends/add", { name: "Noa" });
  assert.deepEqual(crossed.body, { friends: [{ id: "2", name: "Noa", online: false, playing: false }], incoming: [], outgoing: [] });
  assert.equal((await call("Noa", "POST", "/api/friends/add", { name: "Itai" })).body.error, "אתם כבר חברים");

  await call("Admin", "POST", "/api/friends/add", { name: "Noa" });
  const accepted = await call("Noa", "POST", "/api/friends/accept", { id: "1" });
  assert.deepEqual(accepted.body.friends.map((f) => [f.name, f.online, f.playing]), [["Admin", true, false], ["Itai", false, false]]);
  const res = await fetch(server.url + "/__dev/presence", { method: "POST", body: JSON.stringify({ name: "Itai", online: true, playing: true }) });
  assert.deepEqual(await res.json(), { id: "3", name: "Itai", online: true, playing: true });
  assert.deepEqual((await lists("Noa")).friends.map((f) => f.name), ["Itai", "Admin"], "in a match first");

  assert.equal((await call("Noa", "POST", "/api/friends/remove", { id: "99" })).status, 404);
  const removed = await call("Itai", "POST", "/api/friends/remove", { id: "2" });
  assert.deepEqual(removed.body.friends, []);
  assert.deepEqual((await lists("Noa")).friends.map((f) => f.name), ["Admin"]);
  await call("Noa", "POST", "/api/friends/add", { name: "Itai" });
  assert.deepEqual((await call("Itai", "POST", "/api/friends/remove", { id: "2" })).body.incoming, [], "rejecting");
  await call("Noa", "POST", "/api/friends/add", { name: "Itai" });
  assert.deepEqual((await call("Noa", "POST", "/api/friends/remove", { id: "3" })).body.outgoing, [], "cancelling");
  assert.equal((await call(null, "GET", "/api/friends")).status, 401);
});
