// The overlay that makes an outdated launcher update itself before anything
// else, then waits for the new launcher on the same address and reloads.
import * as local from "./local.js";
import { $, setLineText } from "./dom.js";
import { timers } from "./timers.js";

let running = false;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function fill(pct) {
  $("lforce").querySelector(".prog > i").style.width = `${pct}%`;
}

export async function checkLauncher() {
  let info;
  try {
    info = await local.launcherCheck();
  } catch {
    return;
  }
  if (info?.available === true && !running) runForcedUpdate(info);
}

export async function runForcedUpdate(info) {
  running = true;
  const txt = $("lforceTxt");
  const retry = $("lforceRetry");
  $("lforce").hidden = false;
  // nothing behind the overlay takes the keyboard either
  for (const el of document.querySelectorAll("aside, main, #buyOv")) el.inert = true;
  retry.hidden = true;
  $("lforceVer").textContent = `${info.current} → ${info.latest}`;
  txt.textContent = "מוריד את הגרסה החדשה…";
  fill(35);
  try {
    await local.selfUpdate();
  } catch (e) {
    setLineText(txt, `העדכון נכשל: ${e.message}`);
    fill(0);
    retry.hidden = false;
    retry.focus();
    running = false;
    retry.onclick = () => runForcedUpdate(info);
    return;
  }
  txt.textContent = "מפעיל מחדש…";
  fill(85);
  const until = Date.now() + timers.restartWait;
  while (Date.now() < until) {
    await sleep(timers.restartPoll);
    try {
      // a request that is never answered must not outlast the wait
      const left = Math.max(1, until - Date.now());
      if ((await local.getState(AbortSignal.timeout(left))).launcherVersion === info.latest) {
        fill(100);
        location.reload();
        return;
      }
    } catch {
      // the old launcher is gone and the new one not yet listening
    }
  }
  txt.textContent = "הלאנצ'ר עודכן. סגור ופתח אותו מחדש.";
}
