// The outage banner and the pages' "server unavailable" notes: shown while the
// game server cannot be reached, counting down to the next account refresh.
import { page } from "./state.js";
import { $, announce } from "./dom.js";

let nextAt = 0;
const listeners = [];

export const bannerText = (seconds) => `אין חיבור לשרת · מנסה שוב בעוד ${seconds} שניות`;
export const noteText = (seconds) => `השרת לא זמין · מנסה שוב בעוד ${seconds} שניות`;

// fn runs after every change between reachable and unreachable.
export function onOfflineChange(fn) {
  listeners.push(fn);
}

export function setOffline(on) {
  const changed = page.offline !== on;
  page.offline = on;
  drawOffline();
  if (!changed) return;
  if (on) announce("אין חיבור לשרת");
  for (const fn of listeners) fn(on);
}

// at: the time (Date.now() milliseconds) of the next automatic refresh.
export function setNextRefresh(at) {
  nextAt = at;
  drawOffline();
}

function drawOffline() {
  const on = page.offline;
  $("offBanner").hidden = !on;
  const notes = document.querySelectorAll(".offnote");
  for (const el of notes) el.hidden = !on;
  if (!on) return;
  const seconds = Math.max(0, Math.ceil((nextAt - Date.now()) / 1000));
  $("offText").textContent = bannerText(seconds);
  for (const el of notes) el.querySelector(".offtext").textContent = noteText(seconds);
}

// retry: the refresh that "נסה עכשיו" runs at once.
export function attachOffline(retry) {
  const run = async (ev) => {
    const btn = ev.currentTarget;
    btn.disabled = true;
    try {
      await retry();
    } finally {
      btn.disabled = false;
    }
  };
  for (const btn of document.querySelectorAll("[data-retry]")) btn.addEventListener("click", run);
  setInterval(drawOffline, 1000);
}
