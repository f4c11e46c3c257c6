// The play bar, the version line, the settings page's install box and the
// page's launcher timers.
import { page, signedIn } from "./state.js";
import { readToken } from "./token.js";
import { DownloadWatch, playBarView, updateNeeded, versionLine } from "./play_bar.js";
import { percentOf } from "./text.js";
import { onPageEnter, showPage } from "./pages.js";
import * as local from "./local.js";
import { $, setLineText } from "./dom.js";
import { timers } from "./timers.js";

let startSignIn = () => {};
const watch = new DownloadWatch();
const pageTitle = document.title;
let lastRunState = "";

export function renderState() {
  const state = page.launcherState;
  if (!state) return;
  const p = state.progress ?? {};
  const live = p.state === "downloading" ? watch.see(p.done, p.total, Date.now()) : {};
  if (p.state !== "downloading") watch.reset();
  const v = playBarView(state, signedIn(), live);
  const btn = $("mainBtn");
  btn.className = v.cls;
  btn.textContent = v.label;
  btn.disabled = !v.enabled;
  setLineText($("stTitle"), v.title);
  const prog = $("prog");
  prog.hidden = v.percent === null;
  if (v.percent !== null) prog.firstElementChild.style.width = `${v.percent}%`;
  showSub(v.sub, v.subBad);
  $("pauseBtn").hidden = !v.pausable;
  setLineText($("stRun"), v.run ?? "");
  $("stRun").hidden = !v.run;
  setLineText($("verLine"), versionLine(state));
  showRunInTitle(p);
  noticeRunEnd(p);
}

// The taskbar shows the page's title, so a run shows there too.
function showRunInTitle(p) {
  const active = p.state === "downloading" || p.state === "publishing";
  document.title = active ? `${percentOf(p.done, p.total)}% · ZAVU` : pageTitle;
}

// A run that ends while the window is out of sight says so, when the player allowed it.
function noticeRunEnd(p) {
  const was = lastRunState;
  lastRunState = p.state ?? "";
  if (was !== "downloading" || (p.state !== "done" && p.state !== "error")) return;
  if (!document.hidden || typeof Notification === "undefined" || Notification.permission !== "granted") return;
  try {
    new Notification("ZAVU", { body: p.state === "done" ? "ההורדה הסתיימה" : p.error || "ההורדה נכשלה" });
  } catch {
    // the title has said it already
  }
}

// Asked once, on the first install click; a refusal leaves the title alone.
function askToNotify() {
  if (typeof Notification === "undefined" || Notification.permission !== "default") return;
  try {
    Notification.requestPermission().catch(() => {});
  } catch {
    // an old engine without the promise form
  }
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
  if (state.progress?.state === "paused" || !state.installed || updateNeeded(state.progress ?? {})) {
    askToNotify();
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
    await loadState();
    $("stTitle").textContent = "המשחק נפתח בחלון נפרד…";
  } catch (e) {
    showSub(e.message, true);
  }
}

async function pauseClick() {
  try {
    takeState(await local.pause());
  } catch {
    // the run goes on; the poll shows it
  }
}

function attachInstallBox() {
  onPageEnter("settings", () => {
    $("sDir").textContent = page.launcherState?.installDir ?? "";
    $("speedLimit").value = String(page.launcherState?.limit ?? 0);
  });
  $("speedLimit").addEventListener("change", async (e) => {
    try {
      await local.limit(Number(e.target.value) || 0);
      if (page.launcherState) page.launcherState.limit = Number(e.target.value) || 0;
    } catch {
      e.target.value = String(page.launcherState?.limit ?? 0);
    }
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
  $("pauseBtn").addEventListener("click", pauseClick);
  attachInstallBox();
}

export function startStatusTimers() {
  setInterval(() => {
    const s = page.launcherState?.progress?.state;
    // While the game runs too, so the button offers play again once it has ended.
    if (s === "downloading" || s === "publishing" || page.launcherState?.gameRunning) loadState();
  }, timers.statePoll);
  setInterval(local.alive, timers.keepAlive);
  setInterval(runCheck, timers.updateCheck);
}
