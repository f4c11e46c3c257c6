// One toast at a time: a new one replaces the text and restarts its time. A
// failure shows as a plain sentence with the technical text under it; while
// the pointer rests on the toast it stays, so that it can be read and copied.
import { $, setLineText, showProblem } from "./dom.js";
import { timers } from "./timers.js";

let hideTimer = 0;
let held = false;

function scheduleHide() {
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    if (!held) $("toast").className = "";
  }, timers.toast);
}

// bad: a failure; status: its answer's status when it came from a request.
export function showToast(text, bad, status) {
  const el = $("toast");
  if (bad) showProblem(el, text, status, { toggle: false });
  else setLineText(el, text);
  el.className = bad ? "on bad" : "on";
  scheduleHide();
}

// A failed request as a bad toast.
export const toastFailure = (e) => showToast(e?.message ?? String(e), true, e?.status);

export function attachToast() {
  const el = $("toast");
  el.addEventListener("pointerenter", () => {
    held = true;
  });
  el.addEventListener("pointerleave", () => {
    held = false;
    scheduleHide();
  });
}
