// The support summary as text a player pastes into a message; pure, so node
// can test it. It holds what the launcher reported and the browser's name,
// never the session token.

const yesNo = (v) => (v ? "כן" : "לא");

function freeSpace(bytes) {
  return Number.isFinite(bytes) ? `${(bytes / 1e9).toFixed(1)} GB` : "לא ידוע";
}

// summary: the answer of /api/diagnostics; userAgent: the browser's.
export function supportText(summary, userAgent = "") {
  const s = summary ?? {};
  const lines = [
    "ZAVU – פרטים לתמיכה",
    `לאנצ'ר: ${s.launcherVersion ?? ""}`,
    `משחק: ${s.gameVersion || "לא מותקן"}`,
    `מערכת: ${s.system ?? ""}`,
    `דפדפן: ${userAgent}`,
    `פורט: ${s.port ?? ""}`,
    `תיקייה: ${s.installDir ?? ""}`,
    `מקום פנוי: ${freeSpace(s.freeBytes)}`,
    `מצב: ${s.state ?? ""}`,
    `שגיאה: ${s.error || "אין"}`,
    `הערה: ${s.note || "אין"}`,
    `המשחק פועל: ${yesNo(s.gameRunning)}`,
    `שרת: ${s.server ?? ""}`,
  ];
  const failures = Array.isArray(s.failures) ? s.failures : [];
  lines.push(failures.length ? `תקלות אחרונות (${failures.length}):` : "תקלות אחרונות: אין");
  for (const f of failures) lines.push(`${f?.time ?? ""} · ${f?.message ?? ""}`);
  return lines.join("\n") + "\n";
}
