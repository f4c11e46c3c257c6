// The admin console's calls: key figures, player lookup and changes, today's
// shop, news and maintenance. Every call needs an administrator's bearer token:
// 401 for a missing or unknown token, 403 for any other player.
//
//   POST /__dev/matches {matches}   sets the match counter
import { catalogueItems, findItem } from "../../../ui/src/cosmetics/catalogue.js";

// The shop module owns the offer and the purchase log; loaded on first use.
const shop = () => import("./shop.mjs");

const recentCount = 10;
const dayMs = 86_400_000;

// The administrator of the request; otherwise answers for it.
function admin(ctx) {
  const p = ctx.player;
  if (!p) {
    ctx.sendJSON(401, { error: "unauthorized" });
    return null;
  }
  if (p.admin !== true || p.banned) {
    ctx.sendJSON(403, { error: "אין לך הרשאת ניהול" });
    return null;
  }
  return p;
}

// A call that takes the administrator and the request; fn answers with
// [status, value] or just a value for 200.
function adminRoute(dev, method, path, fn) {
  dev.route(method, path, async (ctx) => {
    if (!admin(ctx)) return;
    const out = await fn(method === "GET" ? {} : await ctx.json(), ctx);
    const [status, value] = Array.isArray(out) ? out : [200, out];
    ctx.sendJSON(status, value);
  });
}

const refuse = (status, error) => [status, { error }];

// The record the console reads; never the token.
export function playerRecord(p) {
  const { id, name, discord, discordId, coins, wins, banned } = p;
  return { id, name, discord: discord ?? "", discordId: discordId ?? "", coins: coins ?? 0, owned: [...(p.owned ?? [])], wins: wins ?? 0, banned: banned === true };
}

// By id (what the console sends after a lookup), Discord ID or in-game name in any case.
export function findPlayer(players, key) {
  if (typeof key !== "string" || key.trim() === "") return null;
  const k = key.trim();
  return (
    players.find((p) => p.id === k) ||
    players.find((p) => p.discordId && p.discordId === k) ||
    players.find((p) => p.name.toLowerCase() === k.toLowerCase()) ||
    null
  );
}

function target(state, body) {
  if (typeof body.user !== "string" || body.user.trim() === "") return refuse(400, "חסר שחקן");
  return findPlayer(state.players, body.user) ?? refuse(404, "השחקן לא נמצא");
}

// The figures of the UTC day that holds `now`.
export function stats(state, now = Date.now()) {
  const purchases = state.purchases ?? [];
  const dayStart = Math.floor(now / dayMs) * dayMs;
  const today = purchases.filter((b) => b.at >= dayStart && b.at < dayStart + dayMs);
  return {
    users: state.players.length,
    matches: state.matches,
    salesToday: today.length,
    coinsSpentToday: today.reduce((sum, b) => sum + (b.price ?? 0), 0),
    servers: (state.servers ?? []).map((s) => ({
      name: s.name ?? s.id ?? "",
      online: s.online ?? s.state === "running",
      players: s.players ?? 0,
      max: s.max ?? 50,
    })),
    recent: purchases
      .slice(-recentCount)
      .reverse()
      .map((b) => ({ name: b.by, item: b.item, price: b.price })),
    maintenance: state.maintenance,
  };
}

// Why the offer cannot be today's shop, or null.
export function offerProblem(body, pricedIds) {
  const { featured, daily } = body;
  if (!Array.isArray(featured) || featured.length !== 2) return "צריך בדיוק שני פריטים מוצגים";
  if (!Array.isArray(daily) || daily.length < 1) return "צריך לפחות פריט יומי אחד";
  const bad = [...featured, ...daily].find((id) => !pricedIds.has(id));
  return bad === undefined ? null : `פריט לא למכירה: ${String(bad)}`;
}

function playerCalls(dev) {
  const state = () => dev.state;
  adminRoute(dev, "GET", "/api/admin/user", async (_, ctx) => {
    const p = target(state(), { user: ctx.url.searchParams.get("q") ?? "" });
    return Array.isArray(p) ? p : { user: playerRecord(p) };
  });
  adminRoute(dev, "POST", "/api/admin/coins", async (body) => {
    const p = target(state(), body);
    if (Array.isArray(p)) return p;
    if (!Number.isSafeInteger(body.delta)) return refuse(400, "מספר מטבעות לא תקין");
    // refused rather than clamped, so that a mistyped amount changes nothing
    if ((p.coins ?? 0) + body.delta < 0) return refuse(400, `היתרה לא יכולה לרדת מתחת ל-0 (יש ${p.coins ?? 0})`);
    p.coins = (p.coins ?? 0) + body.delta;
    return { user: playerRecord(p) };
  });
  adminRoute(dev, "POST", "/api/admin/give", async (body) => {
    const p = target(state(), body);
    if (Array.isArray(p)) return p;
    if (typeof body.item !== "string" || !findItem(body.item)) return refuse(400, "פריט לא מוכר");
    p.owned ??= [];
    if (p.owned.includes(body.item)) return refuse(409, "הפריט כבר אצל השחקן");
    p.owned.push(body.item);
    return { user: playerRecord(p) };
  });
  adminRoute(dev, "POST", "/api/admin/full-locker", async (body) => {
    const p = target(state(), body);
    if (Array.isArray(p)) return p;
    p.owned ??= [];
    const missing = catalogueItems().map((it) => it.id).filter((id) => !p.owned.includes(id));
    p.owned.push(...missing);
    return { user: playerRecord(p), granted: missing.length };
  });
  adminRoute(dev, "POST", "/api/admin/ban", async (body) => {
    const p = target(state(), body);
    if (Array.isArray(p)) return p;
    if (typeof body.banned !== "boolean") return refuse(400, "חסר banned");
    p.banned = body.banned;
    return { user: playerRecord(p) };
  });
}

function gameCalls(dev) {
  const state = () => dev.state;
  adminRoute(dev, "GET", "/api/admin/stats", async () => stats(state()));
  adminRoute(dev, "POST", "/api/admin/shop", async (body) => {
    if (body.reset === true) {
      state().shopOverride = null;
      return {};
    }
    const priced = new Set((await shop()).pricedItems().map((it) => it.id));
    const problem = offerProblem(body, priced);
    if (problem) return refuse(400, problem);
    state().shopOverride = { featured: [...body.featured], daily: [...body.daily] };
    return {};
  });
  adminRoute(dev, "POST", "/api/admin/news", async (body) => {
    const news = state().news;
    if (body.delete !== undefined) {
      const i = news.findIndex((n) => n.id === body.delete);
      if (typeof body.delete !== "number" || i < 0) return refuse(404, "הידיעה לא נמצאה");
      news.splice(i, 1);
      return {};
    }
    const { title, body: text } = body;
    if (typeof title !== "string" || title.trim() === "") return refuse(400, "חסרה כותרת");
    if (typeof text !== "string") return refuse(400, "חסר תוכן");
    const id = news.reduce((max, n) => (typeof n.id === "number" && n.id > max ? n.id : max), 0) + 1;
    news.unshift({ id, title, body: text, created: Date.now() });
    return { id };
  });
  adminRoute(dev, "POST", "/api/admin/maintenance", async (body) => {
    if (body.on === false) state().maintenance = { on: false, msg: "" };
    else if (body.on === true) state().maintenance = { on: true, msg: typeof body.msg === "string" ? body.msg : "" };
    else return refuse(400, "חסר on");
    return state().maintenance;
  });
}

export function register(dev) {
  dev.onReset((state) => {
    state.matches = 0;
    state.shopOverride = null;
  });
  playerCalls(dev);
  gameCalls(dev);
  dev.control("POST", "/__dev/matches", async (body) => {
    dev.state.matches = Number.isSafeInteger(body.matches) && body.matches >= 0 ? body.matches : 0;
    return { matches: dev.state.matches };
  });
}
