// The settings page's support box: the launcher's summary copied as text, or
// shown for the player to copy where the clipboard is refused.
import * as local from "./local.js";
import { supportText } from "./support_text.js";
import { $, setLineText } from "./dom.js";

function say(text, cls) {
  const msg = $("supportMsg");
  setLineText(msg, text);
  msg.className = `msg ${cls}`;
}

function showBox(text) {
  const box = $("supportText");
  box.value = text;
  box.hidden = false;
  box.focus();
  box.select();
}

async function copySummary() {
  const btn = $("supportCopy");
  btn.disabled = true;
  try {
    const text = supportText(await local.diagnostics(), navigator.userAgent);
    try {
      await navigator.clipboard.writeText(text);
      $("supportText").hidden = true;
      say("הפרטים הועתקו – אפשר להדביק אותם בפנייה לתמיכה", "good");
    } catch {
      showBox(text);
      say("לא הצלחתי להעתיק – סמן את הטקסט שלמטה והעתק אותו", "");
    }
  } catch (e) {
    say(e.message, "bad");
  } finally {
    btn.disabled = false;
  }
}

export function attachSupport() {
  $("supportCopy").addEventListener("click", copySummary);
}
