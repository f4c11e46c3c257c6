// Sign-in and sign-out, the account refresh, the header's coins and user box,
// the profile box, the in-game name box and the sign-in error banner.
import { page, sessionHeld, signedIn } from "./state.js";
import { callServer, serverBase, unreachable } from "./api.js";
import { readToken, storeToken } from "./token.js";
import { formatCoins, validName } from "./text.js";
import { avatarSource, discordLine, inboxHtml, levelHtml, loginErrorText, parseFragment, questsHtml } from "./account_view.js";
import { renderState } from "./status.js";
import { newsStep, statusStep } from "./home.js";
import { onPageEnter, runLoaders } from "./pages.js";
import { loadFriends, showRequestBadge } from "./friends.js";
import { setNextRefresh, setOffline } from "./offline.js";
import { showToast, toastFailure } from "./toast.js";
import * as local from "./local.js";
import { $, applyMarkupStyles, setMessage, showFailure } from "./dom.js";
import { timers } from "./timers.js";

let signInRun = 0;
let itemName = () => undefined;

// The catalogue's display names for inbox items, once the catalogue exists.
export function setItemNamer(fn) {
  itemName = fn;
}

function showLoginError(error) {
  const el = $("loginErr");
  el.textContent = loginErrorText(error);
  el.hidden = false;
}

export function takeFragment() {
  const { token, error } = parseFragment(location.hash);
  if (token) storeToken(token);
  if (error) showLoginError(error);
  if (location.hash || location.pathname !== "/") history.replaceState(null, "", "/");
}

let loginTopIdle = "";

export async function startSignIn() {
  if (!serverBase()) return showToast("חסרה כתובת שרת בהגדרות", true);
  try {
    await local.login();
  } catch (e) {
    return toastFailure(e);
  }
  const btn = $("loginTop");
  $("loginErr").hidden = true;
  btn.disabled = true;
  btn.textContent = "ממשיכים בדפדפן…";
  const run = ++signInRun;
  const deadline = Date.now() + timers.signInWait;
  while (signInRun === run && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, timers.signInPoll));
    let answer;
    try {
      answer = await local.authPoll();
    } catch {
      continue;
    }
    if (answer?.token) {
      storeToken(answer.token);
      await refreshFromServer();
      showToast("התחברת!");
      break;
    }
    if (answer?.error) {
      showLoginError(answer.error);
      break;
    }
  }
  // A newer run owns the button while it waits.
  if (signInRun === run) {
    btn.disabled = false;
    btn.innerHTML = loginTopIdle;
  }
}

export async function refreshFromServer() {
  if (!serverBase()) {
    $("cfState").textContent = "שרת: לא הוגדר";
    return;
  }
  let reached = await newsStep();
  const sent = readToken();
  if (sent) {
    let profile;
    try {
      profile = (await callServer("GET", "/api/me")).profile ?? null;
    } catch (e) {
      // an outage keeps the last profile; only a 401 (or a refusal) ends the session
      if (unreachable(e)) reached = false;
      profile = unreachable(e) ? page.profile : null;
    }
    // a sign-out (or another sign-in) while the answer was on its way wins
    if (readToken() === sent) page.profile = profile;
  }
  const wasOffline = page.offline;
  setOffline(!reached);
  renderAccount();
  // back from an outage: the page on screen loads what it could not
  if (wasOffline && reached && ["shop", "friends", "admin"].includes(page.currentPage)) runLoaders(page.currentPage);
  if (signedIn() && reached) {
    // new friend requests show on the navigation without a visit to the page
    loadFriends();
    return statusStep();
  }
  if (signedIn()) return;
  // nothing is known about the game servers: no green dot from an earlier answer
  $("gsDot").className = "dot";
  $("gsState").textContent = sessionHeld() ? "שרת משחקים: לא ידוע" : "שרת משחקים: התחבר כדי לראות";
}

export function renderAccount() {
  const on = signedIn();
  const p = page.profile;
  $("userBox").hidden = !on;
  $("coinsBox").hidden = !on;
  $("profileBox").hidden = !on;
  // during an outage a stored session is not a signed-out one
  $("loginTop").hidden = sessionHeld();
  $("navAdmin").hidden = !(on && p.admin === true);
  renderState();
  showRequestBadge();
  if (!on) return;
  $("uname").textContent = p.name ?? "";
  $("udiscord").textContent = discordLine(p.discord);
  $("avatar").src = avatarSource(p.avatar);
  $("coins").textContent = formatCoins(p.coins);
  $("pWins").textContent = String(p.wins ?? 0);
  $("pKills").textContent = String(p.kills ?? 0);
  $("pItems").textContent = String((p.owned ?? []).length);
  $("pLvl").innerHTML = levelHtml(p.progress);
  $("pQuests").innerHTML = questsHtml(p.progress);
  applyMarkupStyles($("pLvl"));
  applyMarkupStyles($("pQuests"));
  $("inbox").innerHTML = inboxHtml(p.inbox, (id) => itemName(id));
}

async function signOut() {
  callServer("POST", "/api/logout", {}).catch(() => {});
  storeToken("");
  page.profile = null;
  renderAccount();
}

const nameMessage = (cls, text) => setMessage($("nameMsg"), cls, text);

async function saveName() {
  const name = $("newName").value.trim();
  if (!validName(name)) return nameMessage("bad", "אנגלית, מספרים ו-_ בלבד (3–16)");
  const sent = readToken();
  try {
    const answer = await callServer("POST", "/api/name", { name });
    if (readToken() === sent) page.profile = answer.profile ?? page.profile;
    renderAccount();
    nameMessage("good", "השם עודכן");
  } catch (e) {
    showFailure($("nameMsg"), e);
  }
}

export function attachAccount() {
  const btn = $("loginTop");
  loginTopIdle = btn.innerHTML;
  btn.addEventListener("click", startSignIn);
  $("logoutBtn").addEventListener("click", signOut);
  $("saveName").addEventListener("click", saveName);
  onPageEnter("settings", () => {
    $("newName").value = signedIn() ? page.profile.name ?? "" : "";
  });
}

// Runs while a token is stored, not only while signed in, and during an
// outage: the page comes back by itself, and only a 401 removes the token.
export function startAccountTimer() {
  setNextRefresh(Date.now() + timers.accountRefresh);
  setInterval(() => {
    setNextRefresh(Date.now() + timers.accountRefresh);
    if (readToken() || page.offline) refreshFromServer();
  }, timers.accountRefresh);
}
