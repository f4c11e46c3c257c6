// Markup of the friends page's lists; pure, so node can test it.
import { escapeHtml } from "./text.js";

export const signedOutHint = '<p class="hint">התחבר עם Discord כדי לראות חברים.</p>';
const noFriendsHint = '<p class="hint">עוד אין לך חברים.</p>';

const name = (p) => `<b class="fname">${escapeHtml(p.name)}</b>`;
const button = (attr, id, label, cls = "btn") => `<button type="button" class="${cls}" ${attr}="${escapeHtml(id)}">${label}</button>`;

export function presenceOf(f) {
  if (f.playing === true) return { cls: "frow play", state: "במשחק" };
  if (f.online === true) return { cls: "frow on", state: "מחובר" };
  return { cls: "frow", state: "לא מחובר" };
}

function friendRow(f) {
  const { cls, state } = presenceOf(f);
  return `<div class="${cls}"><i class="fdot"></i>${name(f)}<span class="fstate">${state}</span>${button("data-frm", f.id, "הסר")}</div>`;
}

const outgoingRow = (r) =>
  `<div class="frow"><i class="fdot"></i>${name(r)}<span class="fstate">ממתין לאישור</span>${button("data-frm", r.id, "בטל")}</div>`;

const incomingRow = (r) => `<div class="frow">${name(r)}${button("data-facc", r.id, "אשר", "btn pri")}${button("data-frm", r.id, "דחה")}</div>`;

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
