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
