import { test } from "node:test";
import assert from "node:assert/strict";
import { explain } from "../../ui/src/problems.js";

test("every failure the page shows becomes a sentence saying what happened and what to do", () => {
  const cases = [
    // message, status, plain sentence, technical text kept
    ["אין לך מספיק מטבעות", 402, "אין לך מספיק מטבעות", ""],
    ["בתיקייה צריכים להיות Game.exe ותיקיית web", 400, "בתיקייה צריכים להיות Game.exe ותיקיית web", ""],
    ["שגיאה 500", 500, "השרת נתקל בתקלה. נסה שוב בעוד כמה דקות.", "שגיאה 500"],
    ["unauthorized", 401, "ההתחברות פגה. התחבר שוב עם Discord.", "unauthorized"],
    ["Failed to fetch", 0, "אין חיבור לשרת. בדוק את החיבור לאינטרנט ונסה שוב בעוד רגע.", "Failed to fetch"],
    ["busy", 409, "פעולה אחרת של הלאנצ'ר עוד רצה. חכה שתסתיים ונסה שוב.", "busy"],
    ["ההורדה של web/pak6.bin נכשלה: HTTP 500", undefined, "ההורדה של web/pak6.bin נכשלה. נסה שוב בעוד כמה דקות."],
    [
      'אין חיבור לשרת העדכונים: GET "http://127.0.0.1:47300/game/manifest.json": Couldn\'t connect to server',
      undefined,
      "אין חיבור לשרת העדכונים. בדוק את החיבור לאינטרנט ונסה שוב בעוד רגע.",
    ],
    ["ההורדה של a.pak נכשלה: בדיקת שלמות נכשלה", undefined, "ההורדה של a.pak נכשלה. נסה שוב: הקובץ יורד מחדש."],
    ["ההורדה של Game.exe נכשלה: rename x: The process cannot access the file because it is being used by another process.", undefined, "ההורדה של Game.exe נכשלה. סגור את המשחק ונסה שוב."],
    ["ההורדה של a.pak נכשלה: write /g/a.pak.part: No space left on device", undefined, "ההורדה של a.pak נכשלה. בדוק שיש מקום פנוי בדיסק ושמותר לכתוב לתיקייה, ונסה שוב."],
    ["forbidden", 403, "השרת סירב לבקשה. נסה שוב, ואם זה חוזר פנה לתמיכה.", "forbidden"],
    ["something odd", undefined, "משהו השתבש. נסה שוב.", "something odd"],
    ["", undefined, "", ""],
  ];
  for (const [message, status, plain, tech = message] of cases) {
    assert.deepEqual(explain(message, status), { plain, tech }, message);
  }
});

test("a bare status in the page's own words is read without its answer's status", () => {
  assert.equal(explain("שגיאה 503").plain, "השרת נתקל בתקלה. נסה שוב בעוד כמה דקות.");
  assert.equal(explain("שגיאה 404").plain, "השרת סירב לבקשה. נסה שוב, ואם זה חוזר פנה לתמיכה.");
});
