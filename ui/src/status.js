// The play bar, the version line, the settings page's install box and the
// page's launcher timers.
import { page, sessionHeld } from "./state.js";
import { readToken } from "./token.js";
import { DownloadWatch, isBusy, playBarView, repairEnabled, updateNeeded, versionLine } from "./play_bar.js";
import { percentOf } from "./text.js";
import { onPageEnter, showPage } from "./pages.js";
import * as local from "./local.js";
import { $, setLineText, showProblem } from "./dom.js";
import { timers } from "./timers.js";
import { arm, disarm, isArmed } from "./confirm.js";

let startSignIn = () => {};
const watch = new DownloadWatch();
const pageTitle = document.title;
let lastRunState = "";

let checksRunning = 0;
// The pause the launcher last reported, and when the page first saw it.
let pauseSeen = { key: "", at: 0 };

function retryLeft(p) {
  if (!(p.retryIn > 0)) return 0;
  const key = `${p.file}|${p.attempt}|${p.retryIn}`;
  if (pauseSeen.key !== key) pauseSeen = { key, at: Date.now() };
  return Math.max(0, Math.ceil(p.retryIn - (Date.now() - pauseSeen.at) / 1000));
}

export function renderState() {
  const state = page.launcherState;
  if (!state) return;
  const p = state.progress ?? {};
  const live = p.state === "downloading" ? watch.see(p.done, p.total, Date.now()) : {};
  if (p.state !== "downloading") watch.reset();
  const v = playBarView(state, sessionHeld(), { ...live, checking: checksRunning > 0, retryLeft: retryLeft(p) });
  const btn = $("mainBtn");
  btn.className = v.cls;
  btn.textContent = v.label;
  btn.disabled = !v.enabled;
  btn.removeAttribute("aria-label");
  setLineText($("stTitle"), v.title);
  showBar(v.percent);
  showSub(v.sub, v.subBad);
  $("pauseBtn").hidden = !v.pausable;
  setLineText($("stRun"), v.run ?? "");
  $("stRun").hidden = !v.run;
  setLineText($("verLine"), versionLine(state));
  $("repair").disabled = !repairEnabled(state);
  showRunInTitle(p);
  noticeRunEnd(p);
  renderInstallBox();
}

// The taskbar shows the page's title, so a run shows there too.
function showRunInTitle(p) {
  const active = isBusy(p);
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

function showBar(percent) {
  const prog = $("prog");
  prog.hidden = percent === null;
  if (percent === null) return;
  prog.firstElementChild.style.width = `${percent}%`;
  prog.setAttribute("aria-valuenow", String(percent));
  prog.setAttribute("aria-valuetext", `${percent}%`);
}

// The sub-line wraps, then is cut; its whole text stays readable as its title.
// A failure shows as a plain sentence with the launcher's text behind "פרטים".
function showSub(text, bad) {
  const sub = $("stSub");
  const same = sub.dataset.text === text && sub.classList.contains("bad") === bad;
  if (same) return;
  sub.dataset.text = text;
  if (bad && text) showProblem(sub, text);
  else {
    setLineText(sub, text);
    sub.title = text;
  }
  sub.classList.toggle("bad", bad);
}

// The settings page's install buttons act only on an installed game.
function renderInstallBox() {
  const installed = page.launcherState?.installed === true;
  for (const id of ["openDir", "verify", "uninstall"]) $(id).disabled = !installed;
  if (!installed) disarm($("uninstall"));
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
  checksRunning++;
  renderState();
  try {
    page.launcherState = await local.check();
  } catch {
    // the last known state stays on screen
  } finally {
    checksRunning--;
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
  if (!sessionHeld()) return startSignIn();
  try {
    await local.play(readToken());
    await loadState();
    $("stTitle").textContent = "המשחק נפתח בחלון נפרד…";
  } catch (e) {
    showSub(e.message, true);
  }
}

// The repair shows its progress and ending note on the home page's play bar.
async function startRepair() {
  showPage("home");
  try {
    takeState(await local.repair());
  } catch (e) {
    // refused while the game runs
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
  $("repair").addEventListener("click", startRepair);
  const btn = $("uninstall");
  btn.addEventListener("click", async () => {
    if (!isArmed(btn)) return arm(btn);
    try {
      page.launcherState = await local.uninstall();
    } catch {
      // refused (a download runs): the button stays armed until its time runs out
      return;
    }
    disarm(btn);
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
    // While the game runs too, so the button offers play again once it has ended.
    if (isBusy(page.launcherState?.progress) || page.launcherState?.gameRunning) loadState();
  }, timers.statePoll);
  setInterval(local.alive, timers.keepAlive);
  setInterval(runCheck, timers.updateCheck);
}
