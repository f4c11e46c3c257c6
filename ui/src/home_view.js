// News cards and the maintenance banner text; pure, so node can test it.
import { escapeHtml, newsDate } from "./text.js";

const welcome =
  '<article><h5>ברוכים הבאים!</h5><p>חנות חדשה כל יום, קבוצות עם חברים ושרת אונליין עד 50 שחקנים.</p></article>';

// One paragraph per line of the body, each taking the direction of its own text,
// so that an English line does not turn the Hebrew one after it around.
function paragraphs(body) {
  const lines = String(body ?? "").split(/\r?\n/).filter((l) => l.trim() !== "");
  return (lines.length ? lines : [""]).map((l) => `<p dir="auto">${escapeHtml(l)}</p>`).join("");
}

export function newsHtml(list) {
  if (!Array.isArray(list) || list.length === 0) return welcome;
  return list
    .map((entry) => {
      // an entry that is not an object shows empty rather than stopping start-up
      const n = entry && typeof entry === "object" ? entry : {};
      const when = newsDate(n.created);
      return (
        `<article><div class="when">${escapeHtml(when)}</div>` +
        // titles and bodies may be written in either direction
        `<h5 dir="auto">${escapeHtml(n.title)}</h5>${paragraphs(n.body)}</article>`
      );
    })
    .join("");
}

// What the news box says when the server could not be reached before any news arrived.
export const newsOffline = '<div class="msg">שרת: לא זמין</div>';

// The banner's text, or null when it is hidden.
export function maintenanceText(m) {
  if (!m || m.on !== true) return null;
  return `תחזוקה: ${m.msg || "השרת יחזור בקרוב"}`;
}

export function serversLine(servers) {
  const up = Array.isArray(servers) && servers.length > 0;
  return { cls: up ? "dot ok" : "dot bad", text: up ? "שרת משחקים: פעיל" : "שרת משחקים: כבוי" };
}
