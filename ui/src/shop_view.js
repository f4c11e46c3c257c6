// Markup and texts of the shop page and its sheet; pure, so node can test it.
import { findItem, itemPrice, rarityLabel } from "./cosmetics/catalogue.js";
import { escapeHtml, formatCoins } from "./text.js";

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

// The featured discount the shop's heading announces; prices round to 50 after it.
const featuredDiscount = 20;

// "1,100" as the page writes coin amounts.
const amount = (n) => formatCoins(n);

// The price of a card: featured items show the day's price struck through and
// the discount; a screen reader hears the amounts in coins.
export function priceHtml(id, shop) {
  const price = itemPrice(id, shop) ?? 0;
  const full = findItem(id)?.price ?? price;
  const was =
    price < full
      ? `<s class="was" aria-hidden="true">${full}</s><span class="deal" aria-hidden="true">-${featuredDiscount}%</span>` +
        `<span class="sr">במקום ${full}, </span>`
      : "";
  return `<span class="price">${coin}${was}<span>${price}</span><span class="sr"> מטבעות</span></span>`;
}

// How many coins a player lacks for an item (0 when the balance covers it).
export function coinsShort(id, shop, coins) {
  return Math.max(0, (itemPrice(id, shop) ?? 0) - (Number(coins) || 0));
}

export const shortText = (n) => `חסרים ${amount(n)} מטבעות`;

// owned: the signed-in player's owned ids (empty when signed out); coins: the
// balance, or null when signed out; offline: the server cannot take an order now.
export function itemCard(id, big, shop, owned, { coins = null, offline = false } = {}) {
  const item = findItem(id);
  if (!item) return unknownCard(id, big);
  const rarity = rarityLabel(item.rarity) ?? { name: "", color: unknownColour };
  const mine = owned.includes(id);
  const tag = mine ? '<span class="owned">בבעלותך</span>' : item.isNew === true ? '<span class="newtag">חדש!</span>' : "";
  const e = escapeHtml(id);
  const name = escapeHtml(item.name);
  const short = coins === null || mine ? 0 : coinsShort(id, shop, coins);
  const off = offline ? " disabled" : "";
  const buyOff = offline || short > 0 ? " disabled" : "";
  const buy = mine ? "" : `<button type="button" class="btn pri" data-buy="${e}" aria-label="קנה ${name}"${buyOff}>קנה</button>`;
  const lack = short > 0 ? `<small class="short">${shortText(short)}</small>` : "";
  return (
    `<div class="item${big ? " big" : ""}" data-rarity="${escapeHtml(item.rarity)}" data-rar="${escapeHtml(rarity.color)}">` +
    `<img class="model-preview" data-preview="${e}" alt="${name}">${tag}` +
    `<small>${escapeHtml(rarity.name)} · ${kinds[item.type] ?? ""}</small><b>${name}</b>${lack}` +
    `<div class="row">${priceHtml(id, shop)}` +
    `<div class="acts">${buy}<button type="button" class="btn" data-gift="${e}" aria-label="מתנה: ${name}"${off}>מתנה</button></div></div></div>`
  );
}

const ids = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === "string") : []);

export function shopGrids(shop, owned, options = {}) {
  return {
    featured: ids(shop?.featured).map((id) => itemCard(id, true, shop, owned, options)).join(""),
    daily: ids(shop?.daily).map((id) => itemCard(id, false, shop, owned, options)).join(""),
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

// The sheet's confirm label: the action and its price; while the request runs, what it does.
export function confirmLabel(gift, price, sending) {
  if (sending) return gift ? "שולח…" : "קונה…";
  return `${gift ? "שלח ב-" : "קנה ב-"}${amount(price)}`;
}

// The line under the sheet's text: the balance after the order, or what is missing.
export function afterText(price, coins) {
  const left = (Number(coins) || 0) - price;
  return left < 0 ? shortText(-left) : `אחרי הרכישה יישארו לך ${amount(left)} מטבעות`;
}

// What the sheet shows of an item: its name, "{rarity} · {kind}" and rarity colour.
export function sheetItem(id) {
  const item = findItem(id);
  if (!item) return { name: id, line: "", color: unknownColour };
  const rarity = rarityLabel(item.rarity) ?? { name: "", color: unknownColour };
  return { name: item.name, line: `${rarity.name} · ${kinds[item.type] ?? ""}`, color: rarity.color };
}
