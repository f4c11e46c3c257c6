// Markup and texts of the shop page and its sheet; pure, so node can test it.
import { findItem, itemPrice, rarityLabel } from "./cosmetics/catalogue.js";
import { escapeHtml } from "./text.js";

const kinds = { skin: "סקין", pickaxe: "מכוש", glider: "מצנח" };
const unknownColour = "#6b6b80";

export const noFriendsText = 'אין לך עדיין חברים. מוסיפים חברים בעמוד "חברים".';
export const boughtText = "נוסף ללוקר שלך. בחר אותו בלוקר שבמשחק.";
export const giftedText = (to) => `המתנה נשלחה ל-${to}`;

const coin = '<svg class="coin"><use href="#coin"/></svg>';

// An id the catalogue lacks cannot be drawn or priced: a plain card without
// actions, so that the rest of the day's shop still shows.
function unknownCard(id, big) {
  return (
    `<div class="item${big ? " big" : ""} unknown" data-rar="${unknownColour}">` +
    `<small><bdi>${escapeHtml(id)}</bdi></small><b>פריט לא זמין</b></div>`
  );
}

// owned: the signed-in player's owned ids (empty when signed out).
export function itemCard(id, big, shop, owned) {
  const item = findItem(id);
  if (!item) return unknownCard(id, big);
  const rarity = rarityLabel(item.rarity) ?? { name: "", color: unknownColour };
  const mine = owned.includes(id);
  const tag = mine ? '<span class="owned">בבעלותך</span>' : item.isNew === true ? '<span class="newtag">חדש!</span>' : "";
  const e = escapeHtml(id);
  const buy = mine ? "" : `<button type="button" class="btn pri" data-buy="${e}">קנה</button>`;
  return (
    `<div class="item${big ? " big" : ""}" data-rarity="${escapeHtml(item.rarity)}" data-rar="${escapeHtml(rarity.color)}">` +
    `<img class="model-preview" data-preview="${e}" alt="${escapeHtml(item.name)}">${tag}` +
    `<small>${escapeHtml(rarity.name)} · ${kinds[item.type] ?? ""}</small><b>${escapeHtml(item.name)}</b>` +
    `<div class="row"><span class="price">${coin}<span>${itemPrice(id, shop)}</span></span>` +
    `<div class="acts">${buy}<button type="button" class="btn" data-gift="${e}">מתנה</button></div></div></div>`
  );
}

const ids = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === "string") : []);

export function shopGrids(shop, owned) {
  return {
    featured: ids(shop?.featured).map((id) => itemCard(id, true, shop, owned)).join(""),
    daily: ids(shop?.daily).map((id) => itemCard(id, false, shop, owned)).join(""),
  };
}

export function shopTimerText(now) {
  const d = new Date(now);
  const left = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() + 1) - now;
  const hours = Math.floor(left / 3_600_000);
  const minutes = Math.floor((left % 3_600_000) / 60_000);
  return `החנות מתחלפת בעוד ${hours} שעות ו-${minutes} דקות`;
}

export function buyText(id, shop, coins) {
  const item = findItem(id);
  return `${item?.name ?? id} · ${itemPrice(id, shop) ?? 0} מטבעות · יש לך ${Number(coins) || 0}`;
}
