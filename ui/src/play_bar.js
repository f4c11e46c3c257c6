// What the play bar shows for a launcher state; pure, the status panel draws it.
import { formatMB, formatSpeed, percentOf } from "./text.js";

const busyRows = {
  downloading: { label: "מוריד…", verb: "מוריד" },
  publishing: { label: "מפרסם…", verb: "מעלה" },
};

export function versionLine(state) {
  const game = state.localVersion ? `משחק ${state.localVersion}` : "המשחק לא מותקן";
  return `לאנצ'ר ${state.launcherVersion ?? ""} · ${game}`;
}

export const updateNeeded = (p) => p.checked === true && p.needFiles > 0;

// { label, cls, enabled, title, sub, subBad, percent (a number while the bar shows, else null) }
export function playBarView(state, signedIn) {
  const p = state.progress ?? {};
  const busy = busyRows[p.state];
  if (busy) {
    const percent = percentOf(p.done, p.total);
    const sub = p.speed > 0 ? `${formatSpeed(p.speed)} MB/s · ${p.file ?? ""}` : `${p.file ?? ""}`;
    const title = `${busy.verb} ${percent}% · ${formatMB(p.done)} מתוך ${formatMB(p.total)}`;
    return { label: busy.label, cls: "", enabled: false, title, sub, subBad: false, percent };
  }
  if (p.state === "checking") {
    return { label: "…", cls: "", enabled: false, title: "בודק עדכונים…", sub: "", subBad: false, percent: null };
  }
  const offer = offerRow(state, p, signedIn);
  const failed = p.state === "error";
  return { ...offer, enabled: true, sub: failed ? p.error ?? "" : "", subBad: failed, percent: null };
}

function offerRow(state, p, signedIn) {
  if (!state.installed) {
    const title = p.checked === true ? `הורדה של ${formatMB(p.needBytes)}` : "המשחק עוד לא מותקן";
    return { label: "התקן", cls: "", title };
  }
  if (updateNeeded(p)) {
    return { label: "עדכן", cls: "update", title: `עדכון זמין · ${p.needFiles} קבצים · ${formatMB(p.needBytes)}` };
  }
  if (!signedIn) return { label: "התחבר", cls: "login", title: "המשחק מעודכן · התחבר עם Discord כדי לשחק" };
  const title = p.state === "done" ? p.note || "ההורדה הסתיימה. אפשר לשחק." : "המשחק מעודכן";
  return { label: "שחק", cls: "", title };
}
