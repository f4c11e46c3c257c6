// One toast at a time: a new one replaces the text and restarts its time.
import { $, setLineText } from "./dom.js";
import { timers } from "./timers.js";

let hideTimer = 0;

export function showToast(text, bad) {
  const el = $("toast");
  setLineText(el, text);
  el.className = bad ? "on bad" : "on";
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    el.className = "";
  }, timers.toast);
}
