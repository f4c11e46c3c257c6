// Buttons whose action cannot be undone ask for a second click: the first one
// arms the button for a few seconds, and only a click while armed acts.
import { timers } from "./timers.js";

const armedText = "לחץ שוב לאישור";
const timersOf = new WeakMap();

export const isArmed = (btn) => btn.dataset.sure === "1";

export function disarm(btn) {
  clearTimeout(timersOf.get(btn));
  if (!isArmed(btn)) return;
  btn.dataset.sure = "";
  btn.textContent = btn.dataset.idle ?? btn.textContent;
  if (btn.dataset.idleLabel) btn.setAttribute("aria-label", btn.dataset.idleLabel);
}

export function arm(btn) {
  if (!isArmed(btn)) {
    btn.dataset.idle = btn.textContent;
    if (btn.hasAttribute("aria-label")) btn.dataset.idleLabel = btn.getAttribute("aria-label");
  }
  btn.dataset.sure = "1";
  btn.textContent = armedText;
  if (btn.dataset.idleLabel) btn.setAttribute("aria-label", `${armedText} · ${btn.dataset.idleLabel}`);
  clearTimeout(timersOf.get(btn));
  timersOf.set(
    btn,
    setTimeout(() => disarm(btn), timers.confirmWindow),
  );
}

// True when this click is the confirming one (and disarms); else arms and answers false.
export function confirmed(btn) {
  if (isArmed(btn)) {
    disarm(btn);
    return true;
  }
  arm(btn);
  return false;
}
