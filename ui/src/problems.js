// Turns every failure the page shows into a sentence a player can act on,
// keeping the technical text for the details; pure, so node can test it.

// First match wins: what happened, and what to do about it.
const rules = [
  { test: (m) => m === "busy", what: "פעולה אחרת של הלאנצ'ר עוד רצה", todo: "חכה שתסתיים ונסה שוב." },
  {
    test: (m, s) => s === 0 || /couldn't connect|could not resolve|failed to fetch|networkerror|timed out|timeout was reached|cannot connect|connection (refused|reset)|אין חיבור/i.test(m),
    what: "אין חיבור לשרת",
    todo: "בדוק את החיבור לאינטרנט ונסה שוב בעוד רגע.",
  },
  {
    test: (m) => /בדיקת שלמות נכשלה|גודל קובץ שגוי|החתימה של .* לא תואמת/.test(m),
    what: "קובץ הגיע פגום",
    todo: "נסה שוב: הקובץ יורד מחדש.",
  },
  {
    test: (m) => /being used by another process|sharing violation|text file busy|etxtbsy|ebusy/i.test(m),
    what: "המשחק עדיין פתוח",
    todo: "סגור את המשחק ונסה שוב.",
  },
  {
    test: (m) => /no space left|enospc|not enough space|disk is full|permission denied|access is denied|read-only file system|eacces|erofs/i.test(m),
    what: "הכתיבה לדיסק נכשלה",
    todo: "בדוק שיש מקום פנוי בדיסק ושמותר לכתוב לתיקייה, ונסה שוב.",
  },
  { test: (m, s) => s === 401 || /^unauthorized$/i.test(m), what: "ההתחברות פגה", todo: "התחבר שוב עם Discord." },
  {
    test: (m, s) => s >= 500 || /(HTTP|שגיאה) 5\d\d\b/.test(m),
    what: "השרת נתקל בתקלה",
    todo: "נסה שוב בעוד כמה דקות.",
  },
  {
    test: (m, s) => (s >= 400 && s < 500) || /(HTTP|שגיאה) 4\d\d\b|^forbidden$/i.test(m),
    what: "השרת סירב לבקשה",
    todo: "נסה שוב, ואם זה חוזר פנה לתמיכה.",
  },
];

const hebrew = /[\u0590-\u05ff]/;
const bareCode = /^שגיאה \d+$/;

// The Hebrew head of a launcher message ("ההורדה של x נכשלה: HTTP 500"), or "".
function headOf(message) {
  const cut = message.indexOf(": ");
  if (cut < 0) return "";
  const head = message.slice(0, cut);
  return hebrew.test(head) ? head : "";
}

// { plain, tech }: the sentence to show, and the technical text behind it
// ("" when the message already is a plain sentence).
export function explain(message, status) {
  const m = String(message ?? "").trim();
  if (!m) return { plain: "", tech: "" };
  const head = headOf(m);
  // a sentence of the server or launcher without a lower-level tail is shown as it is
  if (!head && hebrew.test(m) && !bareCode.test(m)) return { plain: m, tech: "" };
  // the launcher's own words come first; the rule reads the lower-level text after them
  const tail = head ? m.slice(head.length + 2) : m;
  const rule = rules.find((r) => r.test(tail, status));
  const what = head || rule?.what || "משהו השתבש";
  const todo = rule?.todo ?? "נסה שוב.";
  return { plain: `${what}. ${todo}`, tech: m };
}
