import { test } from "node:test";
import assert from "node:assert/strict";
import { supportText } from "../../ui/src/support_text.js";

const summary = {
  launcherVersion: "3.5.5",
  gameVersion: "1.2.0",
  system: "Windows 10.0.19045 x64",
  port: 47200,
  installDir: "C:\\Users\\noa\\AppData\\Local\\ZAVU\\game",
  freeBytes: 52_400_000_000,
  state: "error",
  error: "קריאת הקובץ data/a.pak נכשלה: open: denied",
  note: "",
  failures: [
    { time: "2026-12-20T20:31:05Z", message: "אין חיבור לשרת העדכונים: HTTP 503" },
    { time: "2026-12-20T20:35:00Z", message: "קריאת הקובץ data/a.pak נכשלה: open: denied" },
  ],
  gameRunning: false,
  server: "https://play.example",
};

test("the summary reads as one line per fact, failures oldest first", () => {
  assert.equal(
    supportText(summary, "Chrome/120"),
    [
      "ZAVU – פרטים לתמיכה",
      "לאנצ'ר: 3.5.5",
      "משחק: 1.2.0",
      "מערכת: Windows 10.0.19045 x64",
      "דפדפן: Chrome/120",
      "פורט: 47200",
      "תיקייה: C:\\Users\\noa\\AppData\\Local\\ZAVU\\game",
      "מקום פנוי: 52.4 GB",
      "מצב: error",
      "שגיאה: קריאת הקובץ data/a.pak נכשלה: open: denied",
      "הערה: אין",
      "המשחק פועל: לא",
      "שרת: https://play.example",
      "תקלות אחרונות (2):",
      "2026-12-20T20:31:05Z · אין חיבור לשרת העדכונים: HTTP 503",
      "2026-12-20T20:35:00Z · קריאת הקובץ data/a.pak נכשלה: open: denied",
      "",
    ].join("\n"),
  );
});

test("missing parts read as such instead of breaking the text", () => {
  const cases = [
    [{ ...summary, gameVersion: "" }, "משחק: לא מותקן"],
    [{ ...summary, freeBytes: null }, "מקום פנוי: לא ידוע"],
    [{ ...summary, failures: [] }, "תקלות אחרונות: אין"],
    [{ ...summary, failures: "junk" }, "תקלות אחרונות: אין"],
    [{ ...summary, gameRunning: true }, "המשחק פועל: כן"],
    [{}, "לאנצ'ר: "],
  ];
  for (const [s, line] of cases) assert.ok(supportText(s).split("\n").includes(line), line);
});
