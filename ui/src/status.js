// The play bar, the version line, the settings page's install box and the
// page's launcher timers.
import { page, signedIn } from "./state.js";
import { readToken } from "./token.js";
import { playBarView, updateNeeded, versionLine } from "./play_bar.js";
import { onPageEnter, showPage } from "./pages.js";
import * as local from "./local.js";
import { $, setLineText } from "./dom.js";
import { timers } from "./timers.js";

let startSignIn = () => {};

export function renderState() {
  const state = page.launcherState;
  if (!state) return;
  const v = playBarView(state, signedIn());
  const btn = $("mainBtn");
  btn.className = v.cls;
  btn.textContent = v.label;
  btn.disabled = !v.enabled;
  setLineText($("stTitle"), v.title);
  const prog = $("prog");
  prog.hidden = v.percent === null;
  if (v.percent !== null) prog.firstElementChild.style.width = `${v.percent}%`;
  showSub(v.sub, v.subBad);
  setLineText($("verLine"), versionLine(state));
}

// The sub-line is cut to one line; its whole text stays readable on hover.
function showSub(text, bad) {
  const sub = $("stSub");
  setLineText(sub, text);
  sub.title = text;
  sub.classList.toggle("bad", bad);
}

function takeState(state) {
  page.launcherState = state;
  renderState();
}

export async function loadState() {
  try {
    takeState(await local.getState());
  } catch {
    // the last known state stays on screen
  }
}

export async function runCheck() {
  try {
    page.launcherState = await local.check();
  } catch {
    // the last known state stays on screen
  }
  renderState();
}

async function mainClick() {
  const state = page.launcherState;
  if (!state) return;
  if (!state.installed || updateNeeded(state.progress ?? {})) {
    try {
      takeState(await local.update());
    } catch {
      // the launcher reports download failures through the state
    }
    return;
  }
  if (!signedIn()) return startSignIn();
  try {
    await local.play(readToken());
    $("stTitle").textContent = "המשחק נפתח בחלון נפרד…";
  } catch (e) {
    showSub(e.message, true);
  }
}

function attachInstallBox() {
  onPageEnter("settings", () => {
    $("sDir").textContent = page.launcherState?.installDir ?? "";
  });
  $("openDir").addEventListener("click", () => local.openFolder().catch(() => {}));
  $("verify").addEventListener("click", () => {
    showPage("home");
    runCheck();
  });
  const btn = $("uninstall");
  btn.addEventListener("click", async () => {
    if (btn.dataset.sure !== "1") {
      btn.dataset.sure = "1";
      btn.textContent = "לחץ שוב לאישור";
      return;
    }
    try {
      page.launcherState = await local.uninstall();
    } catch {
      // refused (a download runs): the button stays armed
      return;
    }
    btn.dataset.sure = "";
    btn.textContent = "הסר התקנה";
    renderState();
    showPage("home");
    runCheck();
  });
}

// signIn: the account's startSignIn, which the main button runs when signed out.
export function attachStatus(signIn) {
  startSignIn = signIn;
  $("mainBtn").addEventListener("click", mainClick);
  attachInstallBox();
}

export function startStatusTimers() {
  setInterval(() => {
    const s = page.launcherState?.progress?.state;
    if (s === "downloading" || s === "publishing") loadState();
  }, timers.statePoll);
  setInterval(local.alive, timers.keepAlive);
  setInterval(runCheck, timers.updateCheck);
}
