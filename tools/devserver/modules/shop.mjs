// The daily shop: the day's offer, purchases and gifts. Prices come from the
// page's own catalogue module, so the page and the server can never disagree.
//
//   GET  /api/shop                      {shop: {featured, daily}}
//   POST /api/buy  {item}               {profile}
//   POST /api/gift {item, toId, msg}    {profile}; the gift lands in the friend's inbox
import { catalogueItems, findItem, itemPrice } from "../../../ui/src/cosmetics/catalogue.js";
import { seededRandom } from "../../common/seeded_random.mjs";
import { account } from "./accounts.mjs";
import { areFriends } from "./friends.mjs";
import { profileOf } from "./players.mjs";

const dayMs = 86_400_000;
const featuredCount = 2;
const dailyCount = 6;
const maxMsg = 80;

export function pricedItems() {
  return catalogueItems()
    .filter((it) => it.price > 0)
    .map((it) => ({ id: it.id, price: it.price }));
}

function rotation(now) {
  const ids = pricedItems().map((it) => it.id);
  // seeded by the UTC date, so each day always draws the same offer
  const rand = seededRandom(Math.floor(now / dayMs) * 2654435761);
  // partial Fisher-Yates: only the first eight places are needed
  for (let i = 0; i < featuredCount + dailyCount; i++) {
    const j = i + Math.floor(rand() * (ids.length - i));
    [ids[i], ids[j]] = [ids[j], ids[i]];
  }
  return { featured: ids.slice(0, featuredCount), daily: ids.slice(featuredCount, featuredCount + dailyCount) };
}

export function todaysOffer(state, now = Date.now()) {
  const o = state.shopOverride;
  if (o) return { featured: [...(o.featured ?? [])], daily: [...(o.daily ?? [])] };
  return rotation(now);
}

// The refusal of a purchase or gift as [status, Hebrew text], or null.
function itemProblem(id) {
  if (typeof id !== "string" || !findItem(id)) return [404, "הפריט לא קיים"];
  return null;
}

function giftProblem(state, buyer, { item, toId, msg }) {
  if (msg !== undefined && typeof msg !== "string") return [400, "הודעה לא חוקית"];
  if ([...(msg ?? "")].length > maxMsg) return [400, `ההודעה ארוכה מ-${maxMsg} תווים`];
  const to = state.players.find((p) => p.id === toId);
  if (!to || !areFriends(state, buyer.id, to.id)) return [403, "אפשר לשלוח מתנה רק לחבר"];
  if ((to.owned ?? []).includes(item)) return [409, "לחבר כבר יש את הפריט הזה"];
  return null;
}

// gift: {to: the friend, msg}, or null for a purchase for oneself.
function charge(ctx, buyer, item, gift) {
  const state = ctx.dev.state;
  const price = itemPrice(item, todaysOffer(state));
  if ((buyer.coins ?? 0) < price) return ctx.sendJSON(402, { error: "אין לך מספיק מטבעות" });
  // every check is done: nothing below can fail half-way
  buyer.coins -= price;
  if (gift) (gift.to.inbox ??= []).push({ from: buyer.name, item, msg: gift.msg });
  else (buyer.owned ??= []).push(item);
  state.purchases.push({ at: Date.now(), by: buyer.name, item, price, to: gift ? gift.to.name : null });
  ctx.sendJSON(200, { profile: profileOf(buyer) });
}

export function register(dev) {
  dev.onReset((state) => {
    state.shopOverride = null;
    state.purchases = [];
  });

  dev.route("GET", "/api/shop", async (ctx) => ctx.sendJSON(200, { shop: todaysOffer(ctx.dev.state) }));

  dev.route("POST", "/api/buy", async (ctx) => {
    const buyer = account(ctx);
    if (!buyer) return;
    const { item } = await ctx.json();
    const problem = itemProblem(item) ?? ((buyer.owned ?? []).includes(item) ? [409, "הפריט כבר בלוקר שלך"] : null);
    if (problem) return ctx.sendJSON(problem[0], { error: problem[1] });
    charge(ctx, buyer, item, null);
  });

  dev.route("POST", "/api/gift", async (ctx) => {
    const buyer = account(ctx);
    if (!buyer) return;
    const body = await ctx.json();
    const problem = itemProblem(body.item) ?? giftProblem(ctx.dev.state, buyer, body);
    if (problem) return ctx.sendJSON(problem[0], { error: problem[1] });
    const to = ctx.dev.state.players.find((p) => p.id === body.toId);
    charge(ctx, buyer, body.item, { to, msg: (body.msg ?? "").trim() });
  });
}
