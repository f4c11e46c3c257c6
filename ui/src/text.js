// Formatting and validation shared by the pages; pure, so node can test it.

const entities = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// Every outside value placed into markup, as text or attribute, goes through this.
export function escapeHtml(value) {
  return String(value ?? "").replace(/[&<>"']/g, (c) => entities[c]);
}

export function formatMB(bytes) {
  const n = Number(bytes) || 0;
  return `${(n / 1e6).toFixed(n <= 1e8 ? 1 : 0)} MB`;
}

// Bytes per second as MB/s with one decimal.
export function formatSpeed(bytesPerSecond) {
  return ((Number(bytesPerSecond) || 0) / 1e6).toFixed(1);
}

// A count as the page writes numbers: 1,234.
export function formatCount(n) {
  return new Intl.NumberFormat("he-IL").format(Number(n) || 0);
}

// What is left of a download at the recent rate: "נותרו 45 שניות", "נותרו 12 דקות", "נותרו 2:05 שעות".
export function formatTimeLeft(seconds) {
  const s = Math.max(1, Math.ceil(Number(seconds) || 0));
  if (s < 60) return `נותרו ${s} שניות`;
  const minutes = Math.ceil(s / 60);
  if (minutes < 60) return `נותרו ${minutes} דקות`;
  const h = Math.floor(minutes / 60);
  return `נותרו ${h}:${String(minutes % 60).padStart(2, "0")} שעות`;
}

export function percentOf(done, total) {
  return total > 0 ? Math.floor((done / total) * 100) : 0;
}

export function validName(name) {
  return /^[A-Za-z0-9_]{3,16}$/.test(name);
}

export function formatCoins(n) {
  return new Intl.NumberFormat("he-IL").format(Number(n) || 0);
}

// The date part of a news entry's creation time (milliseconds or ISO text);
// a time the browser cannot read gets no label.
export function newsDate(created) {
  if (created === undefined || created === null || created === "") return "";
  const d = new Date(created);
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleDateString("he-IL");
}

const rtlLetter = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/u;
const ltrStart = /[\p{L}\p{N}]/u;
const runEnd = /[\p{L}\p{N}%/]/u;
const openers = "([{";
const closers = ")]}";
// the page's own separators and ranges ("3–16") keep the page's direction
const separators = "·–—";

// Splits a line of the right-to-left page into the pieces that must be shown
// left to right (numbers with units, file names, paths, addresses, English
// text) and the rest, as [{ text, ltr }]. A run ends at the last letter,
// digit, unit sign or bracket it closes itself, so the brackets and separators
// around it keep the page's direction; an English sentence keeps its full stop.
export function ltrRuns(line) {
  const text = String(line ?? "");
  const parts = [];
  let plain = 0;
  let i = 0;
  while (i < text.length) {
    if (!ltrStart.test(text[i]) || rtlLetter.test(text[i])) {
      i++;
      continue;
    }
    const end = runFrom(text, i);
    if (i > plain) parts.push({ text: text.slice(plain, i), ltr: false });
    parts.push({ text: text.slice(i, end), ltr: true });
    plain = i = end;
  }
  if (plain < text.length) parts.push({ text: text.slice(plain), ltr: false });
  return parts;
}

function runFrom(text, start) {
  let depth = 0;
  let end = start;
  let latin = false;
  for (let k = start; k < text.length; k++) {
    const c = text[k];
    if (rtlLetter.test(c) || separators.includes(c)) break;
    if (openers.includes(c)) depth++;
    if (closers.includes(c)) {
      if (depth === 0) break;
      depth--;
      end = k + 1;
    }
    if (runEnd.test(c)) end = k + 1;
    if (/\p{L}/u.test(c)) latin = true;
  }
  if (latin) while (end < text.length && ".!?…".includes(text[end])) end++;
  return end;
}
