// What the play bar shows for a launcher state; pure, the status panel draws it.
import { formatCount, formatMB, formatSpeed, formatTimeLeft, percentOf } from "./text.js";

const busyRows = {
  downloading: { label: "מוריד…", verb: "מוריד" },
  repairing: { label: "בודק…", verb: "בודק שלמות…" },
  publishing: { label: "מפרסם…", verb: "מעלה" },
};

// The launcher's states during which nothing else may start.
export const isBusy = (p) => Object.hasOwn(busyRows, p?.state ?? "");

export function versionLine(state) {
  const game = state.localVersion ? `משחק ${state.localVersion}` : "המשחק לא מותקן";
  return `לאנצ'ר ${state.launcherVersion ?? ""} · ${game}`;
}

export const updateNeeded = (p) => p.checked === true && p.needFiles > 0;

// The bytes the next run still lacks on the disk, 0 when it fits or nobody can tell.
export function missingRoom(p) {
  if (!(p.diskFree >= 0) || !(p.diskNeed > 0)) return 0;
  return Math.max(0, p.diskNeed - p.diskFree);
}

// A file's retry: "ניסיון 2 מתוך 5 · שוב בעוד 3 ש׳" during the pause before
// the next attempt, the attempt and the file while a later attempt runs; "" for a
// first attempt. retryLeft: the seconds of the pause still to wait.
export function retryLine(p, retryLeft) {
  if (!(p.attempt >= 2 || retryLeft > 0)) return "";
  const attempt = `ניסיון ${p.attempt} מתוך ${p.attempts}`;
  return retryLeft > 0 ? `${attempt} · שוב בעוד ${retryLeft} ש׳` : `${attempt} · ${p.file ?? ""}`;
}

const checkingRow = { label: "בודק קבצים…", cls: "", enabled: false, title: "בודק עדכונים…", sub: "", subBad: false, percent: null };

// signedIn: a session is held. live: what the page saw of the running download
// ({ stalled, secondsLeft, retryLeft: seconds until the file's next attempt }) and
// whether a check it asked for still runs ({ checking }).
// { label, cls, enabled, title, sub, subBad, percent (a number while the bar shows, else null),
//   pausable, run (the file count and time left of a download, else "") }
export function playBarView(state, signedIn, live = {}) {
  const p = state.progress ?? {};
  const busy = busyRows[p.state];
  if (busy) {
    const percent = percentOf(p.done, p.total);
    const title = `${busy.verb} ${percent}% · ${formatMB(p.done)} מתוך ${formatMB(p.total)}`;
    const downloading = p.state === "downloading";
    const retry = downloading ? retryLine(p, live.retryLeft ?? 0) : "";
    const sub = retry || (downloading && live.stalled ? `ממתין לשרת… · ${p.file ?? ""}` : speedSub(p));
    const run = downloading ? runLine(p, live) : "";
    return { label: busy.label, cls: "", enabled: false, title, sub, subBad: false, percent, pausable: downloading, run };
  }
  // the launcher reports a check only to polls; the page knows of its own at once
  if (p.state === "checking" || live.checking) return checkingRow;
  if (p.state === "paused") {
    const percent = percentOf(p.done, p.total);
    const title = `ההורדה הושהתה · ${formatMB(p.done)} מתוך ${formatMB(p.total)}`;
    return { label: "המשך", cls: "update", enabled: !state.gameRunning, title, sub: roomSub(p), subBad: missingRoom(p) > 0, percent };
  }
  const offer = offerRow(state, p, signedIn);
  // a finished publish reports itself whatever the install row offers
  if (p.state === "done" && p.note && !offer.title.startsWith(p.note)) offer.title = `${p.note} · ${offer.title}`;
  const failed = p.state === "error";
  const room = failed ? "" : roomSub(p);
  const view = { ...offer, enabled: true, sub: failed ? p.error ?? "" : room, subBad: failed || room !== "", percent: null };
  // the title of a started game holds while it runs, instead of flickering back at the next poll
  const title = offer.label === "שחק" ? "המשחק נפתח בחלון נפרד…" : view.title;
  if (state.gameRunning) return { ...view, title, label: "המשחק פועל", cls: "", enabled: false };
  return view;
}

function speedSub(p) {
  return p.speed > 0 ? `${formatSpeed(p.speed)} MB/s · ${p.file ?? ""}` : `${p.file ?? ""}`;
}

// The file the run is at and, from the recent rate, the time left; none while the server is silent.
function runLine(p, live) {
  const parts = [];
  if (p.filesTotal > 0) parts.push(`קובץ ${formatCount(Math.min(p.filesDone + 1, p.filesTotal))} מתוך ${formatCount(p.filesTotal)}`);
  if (!live.stalled && live.secondsLeft > 0) parts.push(formatTimeLeft(live.secondsLeft));
  return parts.join(" · ");
}

// Shown before the player clicks, so a disk too small is no surprise.
function roomSub(p) {
  if (!installOffered(p)) return "";
  const missing = missingRoom(p);
  return missing > 0 ? `אין מספיק מקום בדיסק · חסר ${formatMB(missing)}` : "";
}

const installOffered = (p) => p.checked === true && p.needFiles > 0;

function offerRow(state, p, signedIn) {
  // A run that ended before its end (paused, closed, cut off) goes on from where it was.
  if (state.resumable && (!state.installed || updateNeeded(p))) {
    const rest = p.checked === true ? ` · נותרו ${formatMB(p.needBytes)}` : "";
    return { label: "המשך", cls: "update", title: `ההורדה הושהתה${rest}` };
  }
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

// The settings page's repair: nothing to repair before an install, and
// nothing may run under a busy launcher or a running game.
export const repairEnabled = (state) => state?.installed === true && !isBusy(state.progress) && state.gameRunning !== true;

// The download as the page sees it poll by poll: stalled when no byte arrived
// for 3 s, and the time left at the rate of the last 10 s.
export class DownloadWatch {
  constructor() {
    this.samples = [];
    this.lastChange = 0;
  }

  reset() {
    this.samples = [];
  }

  see(done, total, now) {
    const last = this.samples[this.samples.length - 1];
    if (!last || last.done !== done) this.lastChange = now;
    if (last && done < last.done) this.samples = [];
    this.samples.push({ t: now, done });
    while (this.samples.length > 2 && now - this.samples[0].t > 10_000) this.samples.shift();
    const first = this.samples[0];
    const span = (now - first.t) / 1000;
    const rate = span >= 1 ? (done - first.done) / span : 0;
    const stalled = this.samples.length > 1 && now - this.lastChange >= 3000;
    const secondsLeft = rate > 0 && total > done ? (total - done) / rate : 0;
    return { stalled, secondsLeft: stalled ? 0 : secondsLeft };
  }
}
