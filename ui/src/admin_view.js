// What the admin console shows and sends; pure, so node can test it.
import { escapeHtml, formatMB } from "./text.js";
import { rarityLabel } from "./cosmetics/catalogue.js";

// The player an action addresses: the last looked-up one, else the typed text.
export function adminTarget(selectedPlayer, fieldText) {
  return selectedPlayer ? selectedPlayer.id : String(fieldText ?? "").trim();
}

// An empty coins field sends nothing changed rather than a refusal.
export function coinsDelta(fieldText) {
  const t = String(fieldText ?? "").trim();
  return t === "" ? 0 : Number(t);
}

const ownedCount = (user) => (Array.isArray(user?.owned) ? user.owned.length : 0);

export function playerLine(user) {
  const line = `${user.name} · ${user.coins} מטבעות · ${ownedCount(user)} פריטים · ${user.wins} ניצחונות`;
  return user.banned === true ? `${line} · חסום` : line;
}

export const chooseText = "בחר שחקן – לחץ \"חפש\" כדי לבחור את השחקן שבשדה";

export const lockerLine = (user) => `${user.name} · ${ownedCount(user)} פריטים`;

export const pricedItems = (items) => items.filter((it) => it.price > 0);

export function itemOptionsHtml(items, selectedId) {
  return items
    .map((it) => {
      const rarity = rarityLabel(it.rarity)?.name ?? "";
      const sel = it.id === selectedId ? " selected" : "";
      return `<option value="${escapeHtml(it.id)}"${sel}>${escapeHtml(`${it.name} (${rarity})`)}</option>`;
    })
    .join("");
}

export function serverRowsHtml(servers) {
  if (!Array.isArray(servers) || servers.length === 0) return '<tr><td colspan="3">אין שרתים רשומים</td></tr>';
  return servers
    .map((s) => {
      const dot = s.online === true ? '<i class="dot ok"></i>פעיל' : '<i class="dot bad"></i>כבוי';
      return `<tr><td class="ltr">${escapeHtml(s.name)}</td><td>${dot}</td><td>${escapeHtml(`${s.players}/${s.max}`)}</td></tr>`;
    })
    .join("");
}

// nameOf(id): the catalogue's name of an item, or nothing for an unknown id.
export function recentRowsHtml(recent, nameOf) {
  if (!Array.isArray(recent)) return "";
  return recent
    .map((r) => `<tr><td class="ltr">${escapeHtml(r.name)}</td><td>${escapeHtml(nameOf(r.item) ?? r.item)}</td><td>${escapeHtml(r.price)}</td></tr>`)
    .join("");
}

export function newsRowsHtml(news) {
  if (!Array.isArray(news)) return "";
  return news
    .filter((n) => n && typeof n === "object")
    .map((n) => `<div class="anews"><span dir="auto">${escapeHtml(n.title)}</span><button type="button" class="btn" data-delnews="${escapeHtml(n.id)}" aria-label="מחק: ${escapeHtml(n.title)}">מחק</button></div>`)
    .join("");
}

export const launcherUploadText = (size, base) => `הלאנצ'ר עלה (${formatMB(size)}). כתובת ההורדה: ${base}/download`;
