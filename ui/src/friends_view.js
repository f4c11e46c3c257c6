// Markup of the friends page's lists; pure, so node can test it.
import { escapeHtml } from "./text.js";

export const signedOutHint = '<p class="hint">התחבר עם Discord כדי לראות חברים.</p>';
export const offlineHint = '<p class="hint">השרת לא זמין. החברים יופיעו כשהחיבור יחזור.</p>';
export const requestsText = (n) => (n === 1 ? ", בקשת חברות אחת חדשה" : `, ${n} בקשות חברות חדשות`);
const noFriendsHint = '<p class="hint">עוד אין לך חברים.</p>';

const name = (p) => `<b class="fname">${escapeHtml(p.name)}</b>`;
// p: the person the button acts on, named in its accessible name
const button = (attr, p, label, cls = "btn") =>
  `<button type="button" class="${cls}" ${attr}="${escapeHtml(p.id)}" aria-label="${label} · ${escapeHtml(p.name)}">${label}</button>`;

export function presenceOf(f) {
  if (f.playing === true) return { cls: "frow play", state: "במשחק" };
  if (f.online === true) return { cls: "frow on", state: "מחובר" };
  return { cls: "frow", state: "לא מחובר" };
}

function friendRow(f) {
  const { cls, state } = presenceOf(f);
  return `<div class="${cls}"><i class="fdot"></i>${name(f)}<span class="fstate">${state}</span>${button("data-frm", f, "הסר")}</div>`;
}

const outgoingRow = (r) =>
  `<div class="frow"><i class="fdot"></i>${name(r)}<span class="fstate">ממתין לאישור</span>${button("data-frm", r, "בטל")}</div>`;

const incomingRow = (r) => `<div class="frow">${name(r)}${button("data-facc", r, "אשר", "btn pri")}${button("data-frm", r, "דחה")}</div>`;

const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === "object") : []);

// What renderFriends puts on the page for one friends record.
export function friendsView(lists) {
  const friends = list(lists?.friends);
  const incoming = list(lists?.incoming);
  const outgoing = list(lists?.outgoing);
  const rows = friends.map(friendRow).join("") + outgoing.map(outgoingRow).join("");
  return {
    showRequests: incoming.length > 0,
    requests: incoming.map(incomingRow).join(""),
    list: rows || noFriendsHint,
  };
}
