import { test } from "node:test";
import assert from "node:assert/strict";
import { DownloadWatch, isBusy, playBarView, repairEnabled, retryLine, versionLine } from "../../ui/src/play_bar.js";

const state = (progress, extra = {}) => ({
  installed: true,
  launcherVersion: "3.5.5",
  localVersion: "1.0.0",
  progress: { state: "idle", done: 0, total: 0, speed: 0, file: "", error: "", needBytes: 0, needFiles: 0, checked: true, note: "", ...progress },
  ...extra,
});

test("the play bar offers one action per launcher state, update before sign-in before play", () => {
  const cases = [
    // [name, state, signed in, label, class, enabled, title]
    ["downloading", state({ state: "downloading", done: 26_214_400, total: 52_428_800 }), true, "מוריד…", "", false, "מוריד 50% · 26.2 MB מתוך 52.4 MB"],
    ["publishing", state({ state: "publishing", done: 1, total: 3 }), true, "מפרסם…", "", false, "מעלה 33% · 0.0 MB מתוך 0.0 MB"],
    ["download with no total", state({ state: "downloading" }), true, "מוריד…", "", false, "מוריד 0% · 0.0 MB מתוך 0.0 MB"],
    ["repairing", state({ state: "repairing", done: 3_000_000, total: 12_000_000 }), true, "בודק…", "", false, "בודק שלמות… 25% · 3.0 MB מתוך 12.0 MB"],
    ["after repair", state({ state: "done", note: "כל הקבצים תקינים" }), true, "שחק", "", true, "כל הקבצים תקינים"],
        ["checking", state({ state: "checking" }), false, "בודק קבצים…", "", false, "בודק עדכונים…"],
    ["update signed out", state({ needFiles: 3, needBytes: 5_000_000 }), false, "עדכן", "update", true, "עדכון זמין · 3 קבצים · 5.0 MB"],
    ["update signed in", state({ needFiles: 1, needBytes: 10 }), true, "עדכן", "update", true, "עדכון זמין · 1 קבצים · 0.0 MB"],
    ["ready signed in", state({}), true, "שחק", "", true, "המשחק מעודכן"],
    ["after download", state({ state: "done" }), true, "שחק", "", true, "ההורדה הסתיימה. אפשר לשחק."],
    ["after publish", state({ state: "done", note: "הגרסה פורסמה" }), true, "שחק", "", true, "הגרסה פורסמה"],
    ["ready signed out", state({ state: "done" }), false, "התחבר", "login", true, "המשחק מעודכן · התחבר עם Discord כדי לשחק"],
    ["unchecked need is no update", state({ checked: false, needFiles: 4 }), true, "שחק", "", true, "המשחק מעודכן"],
    ["not installed, checked", state({ needBytes: 52_428_800 }, { installed: false }), true, "התקן", "", true, "הורדה של 52.4 MB"],
    ["not installed, unchecked", state({ checked: false }, { installed: false }), false, "התקן", "", true, "המשחק עוד לא מותקן"],
  ];
  for (const [name, s, signedIn, label, cls, enabled, title] of cases) {
    const v = playBarView(s, signedIn);
    assert.deepEqual([v.label, v.cls, v.enabled, v.title], [label, cls, enabled, title], name);
  }
});

test("the bar and sub-line follow a running transfer", () => {
  const cases = [
    [{ state: "downloading", done: 1, total: 4, speed: 2_345_678, file: "Game.exe" }, 25, "2.3 MB/s · Game.exe"],
    [{ state: "downloading", done: 1, total: 4, speed: 0, file: "web/a.pak" }, 25, "web/a.pak"],
    [{ state: "publishing", done: 0, total: 0, speed: 0, file: "" }, 0, ""],
  ];
  for (const [progress, percent, sub] of cases) {
    const v = playBarView(state(progress), true);
    assert.equal(v.percent, percent);
    assert.equal(v.sub, sub);
    assert.equal(v.subBad, false);
  }
  const checking = playBarView(state({ state: "checking", file: "x" }), true);
  assert.equal(checking.percent, null);
  assert.equal(checking.sub, "");
});

test("an error keeps the offer and shows its text in red; other states clear the sub-line", () => {
  const offers = [
    [state({ state: "error", error: "השרת לא זמין: timeout" }, { installed: false }), "התקן"],
    [state({ state: "error", error: "x", needFiles: 2 }), "עדכן"],
    [state({ state: "error", error: "x" }), "שחק"],
  ];
  for (const [s, label] of offers) {
    const v = playBarView(s, true);
    assert.equal(v.label, label);
    assert.equal(v.sub, s.progress.error);
    assert.equal(v.subBad, true);
    assert.equal(v.percent, null);
  }
  const idle = playBarView(state({ error: "old text" }), true);
  assert.equal(idle.sub, "");
  assert.equal(idle.subBad, false);
});

test("a repair's ending note leads the title under the offer that follows it", () => {
  const note = "נבדקו 4 קבצים · תוקנו 1";
  const cases = [
    // [name, state, signed in, title]
    ["signed out", state({ state: "done", note }), false, `${note} · המשחק מעודכן · התחבר עם Discord כדי לשחק`],
    ["signed in", state({ state: "done", note }), true, note],
    ["an old note after an idle state", state({ state: "idle", note }), false, "המשחק מעודכן · התחבר עם Discord כדי לשחק"],
  ];
  for (const [name, s, signedIn, title] of cases) {
    const v = playBarView(s, signedIn);
    assert.deepEqual([v.title, v.sub], [title, ""], name);
  }
});

test("the repair may start only on an installed game, with nothing running", () => {
  const cases = [
    // [name, state, enabled]
    ["installed, idle", state({}), true],
    ["after an error", state({ state: "error", error: "x" }), true],
    ["nothing installed", state({}, { installed: false }), false],
    ["downloading", state({ state: "downloading" }), false],
    ["repairing", state({ state: "repairing" }), false],
    ["publishing", state({ state: "publishing" }), false],
    ["the game runs", state({}, { gameRunning: true }), false],
    ["no state yet", null, false],
  ];
  for (const [name, s, enabled] of cases) assert.equal(repairEnabled(s), enabled, name);
  assert.deepEqual(["idle", "checking", "downloading", "repairing", "publishing", "done", "error"].filter((x) => isBusy({ state: x })),
    ["downloading", "repairing", "publishing"]);
});

test("the version line names the game's version or says it is not installed", () => {
  assert.equal(versionLine(state({})), "לאנצ'ר 3.5.5 · משחק 1.0.0");
  assert.equal(versionLine(state({}, { localVersion: "" })), "לאנצ'ר 3.5.5 · המשחק לא מותקן");
});

test("a download the player controls: paused, resumable, the running game, missing room", () => {
  const cases = [
    // [name, state, label, class, enabled, title, sub, subBad]
    ["paused", state({ state: "paused", done: 10_000_000, total: 40_000_000, needFiles: 9 }), "המשך", "update", true, "ההורדה הושהתה · 10.0 MB מתוך 40.0 MB", "", false],
    ["paused while the game runs", state({ state: "paused", done: 1, total: 2 }, { gameRunning: true }), "המשך", "update", false, "ההורדה הושהתה · 0.0 MB מתוך 0.0 MB", "", false],
    ["left over from a closed window", state({ needFiles: 5, needBytes: 3_000_000 }, { installed: false, resumable: true }), "המשך", "update", true, "ההורדה הושהתה · נותרו 3.0 MB", "", false],
    ["resumable but current", state({}, { resumable: true }), "שחק", "", true, "המשחק מעודכן", "", false],
    ["game running", state({}, { gameRunning: true }), "המשחק פועל", "", false, "המשחק נפתח בחלון נפרד…", "", false],
    ["game running, update needed", state({ needFiles: 2, needBytes: 10 }, { gameRunning: true }), "המשחק פועל", "", false, "עדכון זמין · 2 קבצים · 0.0 MB", "", false],
    ["too little room", state({ needFiles: 2, needBytes: 9_000_000, diskNeed: 9_000_000, diskFree: 4_000_000 }, { installed: false }), "התקן", "", true, "הורדה של 9.0 MB", "אין מספיק מקום בדיסק · חסר 5.0 MB", true],
    ["room unknown", state({ needFiles: 2, needBytes: 9_000_000, diskNeed: 9_000_000, diskFree: -1 }, { installed: false }), "התקן", "", true, "הורדה של 9.0 MB", "", false],
    ["room enough", state({ needFiles: 2, needBytes: 9, diskNeed: 9, diskFree: 10 }), "עדכן", "update", true, "עדכון זמין · 2 קבצים · 0.0 MB", "", false],
    ["an error comes before the room", state({ state: "error", error: "x", needFiles: 1, diskNeed: 9, diskFree: 1 }), "עדכן", "update", true, "עדכון זמין · 1 קבצים · 0.0 MB", "x", true],
  ];
  for (const [name, s, label, cls, enabled, title, sub, subBad] of cases) {
    const v = playBarView(s, true);
    assert.deepEqual([v.label, v.cls, v.enabled, v.title, v.sub, v.subBad], [label, cls, enabled, title, sub, subBad], name);
  }
  const paused = playBarView(state({ state: "paused", done: 1, total: 4 }), true);
  assert.equal(paused.percent, 25, "the bar stays where the run stopped");
});

test("a running download shows its file count, the time left and a silent server", () => {
  const p = { state: "downloading", done: 1_000_000, total: 5_000_000, speed: 2_000_000, file: "a.pak", filesDone: 1233, filesTotal: 5000 };
  const cases = [
    // [live, sub-line, run line]
    [{}, "2.0 MB/s · a.pak", "קובץ 1,234 מתוך 5,000"],
    [{ secondsLeft: 2 * 60 + 5 }, "2.0 MB/s · a.pak", "קובץ 1,234 מתוך 5,000 · נותרו 3 דקות"],
    [{ secondsLeft: 45 }, "2.0 MB/s · a.pak", "קובץ 1,234 מתוך 5,000 · נותרו 45 שניות"],
    [{ secondsLeft: 3600 + 5 * 60 }, "2.0 MB/s · a.pak", "קובץ 1,234 מתוך 5,000 · נותרו 1:05 שעות"],
    [{ stalled: true, secondsLeft: 10 }, "ממתין לשרת… · a.pak", "קובץ 1,234 מתוך 5,000"],
  ];
  for (const [live, sub, run] of cases) {
    const v = playBarView(state(p), true, live);
    assert.equal(v.title, "מוריד 20% · 1.0 MB מתוך 5.0 MB", "the title keeps its form");
    assert.equal(v.sub, sub);
    assert.equal(v.run, run);
    assert.equal(v.pausable, true);
  }
  const publishing = playBarView(state({ state: "publishing", filesTotal: 3 }), true, { secondsLeft: 9 });
  assert.deepEqual([publishing.pausable, publishing.run], [false, ""]);
});

test("the page's watch of a download: stalled after 3 s without bytes, time left from the last 10 s", () => {
  const w = new DownloadWatch();
  const steps = [
    // [ms, done, stalled, secondsLeft]
    [0, 0, false, 0],
    [1000, 1_000_000, false, 99],
    [2000, 2_000_000, false, 98],
    [4000, 2_000_000, false, 196],
    [5100, 2_000_000, true, 0],
    [6000, 3_000_000, false, 194],
  ];
  for (const [t, done, stalled, left] of steps) {
    const got = w.see(done, 100_000_000, t);
    assert.equal(got.stalled, stalled, `at ${t} ms`);
    assert.ok(Math.abs(got.secondsLeft - left) < 1, `at ${t} ms: ${got.secondsLeft}`);
  }
});

test("a check the page asked for, retries between attempts, and a publish note on any row", () => {
  const ready = state({});
  const asked = playBarView(ready, true, { checking: true });
  assert.deepEqual([asked.label, asked.enabled, asked.title], ["בודק קבצים…", false, "בודק עדכונים…"]);
  const dl = (p) => state({ state: "downloading", done: 0, total: 10, file: "web/pak6.bin", attempts: 5, ...p });
  const cases = [
    [{ attempt: 1, retryIn: 0 }, 0, "web/pak6.bin"],
    [{ attempt: 2, retryIn: 3 }, 3, "ניסיון 2 מתוך 5 · שוב בעוד 3 ש׳"],
    [{ attempt: 2, retryIn: 3 }, 0, "ניסיון 2 מתוך 5 · web/pak6.bin"],
    [{ attempt: 3, retryIn: 0, speed: 2e6 }, 0, "ניסיון 3 מתוך 5 · web/pak6.bin"],
  ];
  for (const [p, left, sub] of cases) assert.equal(playBarView(dl(p), true, { retryLeft: left }).sub, sub, JSON.stringify(p));
  assert.equal(retryLine({ attempt: 0 }, 0), "");
  const published = state({ state: "done", note: "הגרסה פורסמה", checked: true, needBytes: 5e6 }, { installed: false });
  assert.equal(playBarView(published, true).title, "הגרסה פורסמה · הורדה של 5.0 MB");
  assert.equal(playBarView(state({ state: "done", note: "הגרסה פורסמה" }), true).title, "הגרסה פורסמה");
});
