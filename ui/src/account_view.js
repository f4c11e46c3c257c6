// Markup and texts of the account views; pure, so node can test it.
import { escapeHtml } from "./text.js";

// A sign-in result in the page address: "#token=...&error=...".
export function parseFragment(hash) {
  const q = new URLSearchParams(String(hash ?? "").replace(/^#/, ""));
  return { token: q.get("token") ?? "", error: q.get("error") ?? "" };
}

export function loginErrorText(error) {
  return error === "banned" ? "החשבון חסום." : "ההתחברות עם Discord לא הצליחה. נסה שוב.";
}

export const defaultAvatar =
  "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#5865f2"/></svg>');

// Only a picture the server names over https or a data: image; anything else
// (javascript:, file:, chrome:, a plain-http tracker) shows the default.
export function avatarSource(url) {
  if (typeof url !== "string") return defaultAvatar;
  if (/^data:image\//i.test(url)) return url;
  try {
    if (new URL(url).protocol === "https:") return url;
  } catch {}
  return defaultAvatar;
}

export const discordLine = (discord) => (discord ? `Discord · ${discord}` : "");

const bar = (pct) => `<div class="bar"><i data-pct="${pct}"></i></div>`;

export function levelHtml(progress) {
  if (!progress) return "";
  const pct = progress.per > 0 ? (progress.into / progress.per) * 100 : 0;
  return `באטל פאס · רמה ${escapeHtml(progress.level)}${bar(pct.toFixed(1))}`;
}

export function questsHtml(progress) {
  if (!progress) return "";
  return (progress.quests ?? [])
    .map((q) => {
      const pct = Math.min(100, (q.prog / q.target) * 100) || 0;
      const text = `${escapeHtml(q.name)} · ${escapeHtml(q.prog)}/${escapeHtml(q.target)}${q.done ? " ✓" : ""}`;
      return `<div class="pq${q.done ? " done" : ""}">${text}${bar(pct)}</div>`;
    })
    .join("");
}

// nameOf: item id to its display name, or undefined when the catalogue lacks it.
export function inboxHtml(inbox, nameOf) {
  return (inbox ?? [])
    .map((m) => {
      const label = m.from === "באטל פאס" ? "פרס" : "מתנה";
      const title = nameOf(m.item) ?? m.item;
      const note = m.msg ? ` · "${escapeHtml(m.msg)}"` : "";
      return (
        `<div class="news"><article><div class="when">${label}</div>` +
        `<h5>${escapeHtml(title)}</h5><p>מאת ${escapeHtml(m.from)}${note}</p></article></div>`
      );
    })
    .join("");
}
