// The devserver's admin calls over HTTP on a free port: who may call what, and
// what each call accepts, refuses and changes.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createDevServer } from "../../tools/devserver/server.mjs";
import { catalogueItems } from "../../ui/src/cosmetics/catalogue.js";

const ADMIN = "dev-admin-token";
const NOA = "dev-player-noa";

let server;
before(async () => {
  server = await createDevServer({ port: 0 });
});
after(() => server?.close());
beforeEach(() => server.dev.reset());

async function call(method, path, body, token = ADMIN) {
  const headers = { "content-type": "application/json" };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(server.url + path, { method, headers, body: method === "GET" ? undefined : JSON.stringify(body ?? {}) });
  return { status: res.status, body: await res.json() };
}
const state = () => server.dev.state;
const player = (name) => state().players.find((p) => p.name === name);

const calls = [
  ["GET", "/api/admin/stats"],
  ["GET", "/api/admin/user?q=Noa"],
  ["POST", "/api/admin/coins", { user: "Noa", delta: 5 }],
  ["POST", "/api/admin/give", { user: "Noa", item: "pick.axe" }],
  ["POST", "/api/admin/full-locker", { user: "Noa" }],
  ["POST", "/api/admin/ban", { user: "Noa", banned: true }],
  ["POST", "/api/admin/shop", { reset: true }],
  ["POST", "/api/admin/news", { title: "t", body: "b" }],
  ["POST", "/api/admin/maintenance", { on: true, msg: "m" }],
];

describe("who may call", () => {
  const callers = [
    ["no token", null, 401],
    ["an unknown token", "nobody", 401],
    ["an ordinary player", NOA, 403],
    ["a banned player", "dev-player-banned", 403],
  ];
  for (const [who, token, status] of callers) {
    test(`${who} is refused every call and nothing changes`, async () => {
      const before = JSON.stringify(state());
      for (const [method, path, body] of calls) {
        const res = await call(method, path, body, token);
        assert.equal(res.status, status, `${method} ${path}`);
        assert.equal(typeof res.body.error, "string", `${method} ${path}`);
        assert.ok(res.body.error.length > 0);
      }
      assert.equal(JSON.stringify(state()), before);
    });
  }

  test("a banned administrator is refused too", async () => {
    player("Admin").banned = true;
    assert.equal((await call("GET", "/api/admin/stats")).status, 403);
  });

  test("the administrator may make every call", async () => {
    for (const [method, path, body] of calls) assert.equal((await call(method, path, body)).status, 200, `${method} ${path}`);
  });
});

describe("players", () => {
  test("lookup by name in any case, Discord ID or id, never showing the token", async () => {
    for (const q of ["noa", " NOA ", "100000000000000002", "2"]) {
      const { status, body } = await call("GET", `/api/admin/user?q=${encodeURIComponent(q)}`);
      assert.equal(status, 200, q);
      assert.deepEqual(Object.keys(body.user).sort(), ["banned", "coins", "discord", "discordId", "id", "name", "owned", "wins"]);
      assert.equal(body.user.id, "2");
      assert.equal(body.user.coins, 2400);
    }
    assert.equal((await call("GET", "/api/admin/user?q=nobody")).status, 404);
    assert.equal((await call("GET", "/api/admin/user?q=%20")).status, 400);
    assert.equal((await call("GET", "/api/admin/user")).status, 400);
  });

  test("coins change by the delta and never below 0", async () => {
    const cases = [
      [{ user: "2", delta: -400 }, 200, 2000],
      [{ user: "Noa", delta: 0 }, 200, 2000],
      [{ user: "Noa", delta: -2001 }, 400, 2000],
      [{ user: "Noa", delta: -2000 }, 200, 0],
      [{ user: "Noa", delta: "5" }, 400, 0],
      [{ user: "Noa", delta: 1.5 }, 400, 0],
      [{ user: "Noa" }, 400, 0],
      [{ user: "", delta: 5 }, 400, 0],
      [{ delta: 5 }, 400, 0],
      [{ user: "ghost", delta: 5 }, 404, 0],
    ];
    for (const [body, status, coins] of cases) {
      const res = await call("POST", "/api/admin/coins", body);
      assert.equal(res.status, status, JSON.stringify(body));
      if (status !== 200) assert.ok(res.body.error, JSON.stringify(body));
      assert.equal(player("Noa").coins, coins, JSON.stringify(body));
    }
  });

  test("give adds a catalogue item once; the full locker adds what is missing and counts it", async () => {
    assert.equal((await call("POST", "/api/admin/give", { user: "Itai", item: "skin.flint" })).status, 200, "a free item too");
    assert.deepEqual(player("Itai").owned, ["skin.flint"]);
    assert.equal((await call("POST", "/api/admin/give", { user: "Itai", item: "skin.flint" })).status, 409);
    assert.equal((await call("POST", "/api/admin/give", { user: "Itai", item: "skin.nope" })).status, 400);
    assert.equal((await call("POST", "/api/admin/give", { user: "Itai" })).status, 400);
    assert.deepEqual(player("Itai").owned, ["skin.flint"]);

    const all = catalogueItems().length;
    const first = await call("POST", "/api/admin/full-locker", { user: "Itai" });
    assert.equal(first.status, 200);
    assert.equal(first.body.granted, all - 1);
    assert.equal(first.body.user.owned.length, all);
    const again = await call("POST", "/api/admin/full-locker", { user: "Itai" });
    assert.equal(again.body.granted, 0);
    assert.equal(player("Itai").owned.length, all);
  });

  test("a ban refuses the player's profile until it is lifted", async () => {
    const me = () => call("GET", "/api/me", undefined, NOA);
    assert.equal((await call("POST", "/api/admin/ban", { user: "Noa", banned: "yes" })).status, 400);
    assert.equal((await me()).status, 200);
    assert.equal((await call("POST", "/api/admin/ban", { user: "Noa", banned: true })).status, 200);
    const refused = await me();
    assert.equal(refused.status, 403);
    assert.equal(refused.body.error, "החשבון חסום.");
    assert.equal((await call("GET", "/api/admin/user?q=Noa")).body.user.banned, true);
    assert.equal((await call("POST", "/api/admin/ban", { user: "Noa", banned: false })).status, 200);
    assert.equal((await me()).status, 200);
  });
});

describe("news and maintenance", () => {
  test("publish with a new numeric id, newest first; delete by id; refusals change nothing", async () => {
    const published = await call("POST", "/api/admin/news", { title: " <b>חדש</b> ", body: "" });
    assert.equal(published.status, 200);
    const { news } = (await call("GET", "/api/news", undefined, null)).body;
    assert.deepEqual(news.map((n) => n.id), [3, 2, 1]);
    assert.equal(news[0].title, " <b>חדש</b> ", "kept as typed");
    assert.equal(typeof news[0].created, "number");
    for (const body of [{ title: "  ", body: "b" }, { body: "b" }, { title: "t" }, { delete: 99 }, { delete: "3" }]) {
      const res = await call("POST", "/api/admin/news", body);
      assert.ok(res.status >= 400 && res.body.error, JSON.stringify(body));
    }
    assert.equal(state().news.length, 3);
    assert.equal((await call("POST", "/api/admin/news", { delete: 2 })).status, 200);
    assert.deepEqual(state().news.map((n) => n.id), [3, 1]);
    state().news = [];
    await call("POST", "/api/admin/news", { title: "t", body: "b" });
    assert.deepEqual(state().news.map((n) => n.id), [1], "an empty list starts at 1");
  });

  test("maintenance on with a message and off, seen on the news answer", async () => {
    const notice = async () => (await call("GET", "/api/news", undefined, null)).body.maintenance;
    assert.equal((await call("POST", "/api/admin/maintenance", { on: true, msg: "עד 18:00" })).status, 200);
    assert.deepEqual(await notice(), { on: true, msg: "עד 18:00" });
    assert.equal((await call("POST", "/api/admin/maintenance", {})).status, 400);
    assert.deepEqual(await notice(), { on: true, msg: "עד 18:00" });
    assert.equal((await call("POST", "/api/admin/maintenance", { on: false })).status, 200);
    assert.deepEqual(await notice(), { on: false, msg: "" });
  });
});

describe("stats", () => {
  test("figures from the live state: players, matches, today's purchases, servers, maintenance", async () => {
    const now = Date.now();
    const dayStart = Math.floor(now / 86_400_000) * 86_400_000;
    state().purchases = [
      { at: dayStart - 1, by: "Noa", item: "pick.axe", price: 600, to: null },
      { at: dayStart, by: "Noa", item: "glider.storm", price: 1400, to: "Itai" },
      { at: now, by: "Itai", item: "skin.kid.gold", price: 2000, to: null },
    ];
    await fetch(`${server.url}/__dev/matches`, { method: "POST", body: JSON.stringify({ matches: 7 }) });
    await fetch(`${server.url}/__dev/servers`, {
      method: "POST",
      body: JSON.stringify({ servers: [{ id: "eu-1", name: "EU 1", state: "running", players: 3, max: 50 }, { name: "IL 1", online: false, players: 0, max: 20 }] }),
    });
    state().maintenance = { on: true, msg: "soon" };
    const { body } = await call("GET", "/api/admin/stats");
    assert.equal(body.users, state().players.length);
    assert.equal(body.matches, 7);
    assert.equal(body.salesToday, 2);
    assert.equal(body.coinsSpentToday, 3400);
    assert.deepEqual(body.servers, [
      { name: "EU 1", online: true, players: 3, max: 50 },
      { name: "IL 1", online: false, players: 0, max: 20 },
    ]);
    assert.deepEqual(body.recent.map((r) => r.item), ["skin.kid.gold", "glider.storm", "pick.axe"]);
    assert.deepEqual(body.recent[0], { name: "Itai", item: "skin.kid.gold", price: 2000 });
    assert.equal(body.maintenance.msg, "soon");
  });

  test("a fresh world: no purchases, no matches", async () => {
    state().purchases = [];
    const { body } = await call("GET", "/api/admin/stats");
    assert.deepEqual([body.matches, body.salesToday, body.coinsSpentToday, body.recent], [0, 0, 0, []]);
  });
});

describe("today's shop", () => {
  const shopNow = async () => (await call("GET", "/api/shop", undefined, null)).body.shop;
  const priced = catalogueItems().filter((it) => it.price > 0).map((it) => it.id);

  test("an offer of priced items replaces the rotation until reset", async () => {
    const rotation = await shopNow();
    const offer = { featured: [priced[0], priced[1]], daily: [priced[2]] };
    assert.equal((await call("POST", "/api/admin/shop", offer)).status, 200);
    assert.deepEqual(await shopNow(), offer);
    assert.equal((await call("POST", "/api/admin/shop", { reset: true })).status, 200);
    assert.equal(state().shopOverride, null);
    assert.deepEqual(await shopNow(), rotation);
  });

  test("anything but two featured and at least one daily priced id is refused and changes nothing", async () => {
    const [a, b, c] = priced;
    const bad = [
      {},
      { featured: [a], daily: [c] },
      { featured: [a, b, c], daily: [c] },
      { featured: [a, b], daily: [] },
      { featured: [a, b] },
      { featured: [a, b], daily: c },
      { featured: [a, "pick.default"], daily: [c] },
      { featured: [a, b], daily: ["skin.nope"] },
      { featured: [a, b], daily: [7] },
      { reset: "yes" },
    ];
    const before = await shopNow();
    for (const body of bad) {
      const res = await call("POST", "/api/admin/shop", body);
      assert.equal(res.status, 400, JSON.stringify(body));
      assert.ok(res.body.error, JSON.stringify(body));
    }
    assert.equal(state().shopOverride, null);
    assert.deepEqual(await shopNow(), before);
  });
});
