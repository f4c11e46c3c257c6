// The friends page: requests by in-game name, accept, reject, cancel, remove,
// and the presence of friends. The server answers every change with the whole
// record, which is drawn again.
import { page, sessionHeld, signedIn } from "./state.js";
import { callServer, unreachable } from "./api.js";
import { friendsView, offlineHint, requestsText, signedOutHint } from "./friends_view.js";
import { setOffline } from "./offline.js";
import { validName } from "./text.js";
import { onPageEnter } from "./pages.js";
import { toastFailure } from "./toast.js";
import { startSignIn } from "./account.js";
import { $, setMessage, showFailure } from "./dom.js";

export async function loadFriends() {
  if (!signedIn()) {
    // during an outage the page says so instead of asking to sign in
    $("fList").innerHTML = sessionHeld() ? offlineHint : signedOutHint;
    drawn = "";
    return;
  }
  let answer;
  try {
    answer = await callServer("GET", "/api/friends");
  } catch (e) {
    if (unreachable(e)) setOffline(true);
    return;
  }
  // a sign-out while the answer was on its way keeps the signed-out view
  if (!signedIn()) return;
  takeLists(answer);
}

// The record last drawn, so that an unchanged one is not drawn again and a row
// under the pointer or the keyboard stays where it is.
let drawn = "";

// A new friends record: drawn when it changed, its requests counted on the navigation.
function takeLists(lists) {
  page.friendLists = lists;
  if (JSON.stringify(lists) !== drawn) renderFriends();
}

// The number of incoming requests on the friends button; none while signed out.
export function showRequestBadge() {
  const n = signedIn() && Array.isArray(page.friendLists.incoming) ? page.friendLists.incoming.length : 0;
  const btn = document.querySelector('#nav button[data-p="friends"]');
  btn.querySelector(".badge")?.remove();
  btn.querySelector(".sr")?.remove();
  if (n === 0) return;
  const badge = document.createElement("span");
  badge.className = "badge";
  badge.setAttribute("aria-hidden", "true");
  badge.textContent = String(n);
  // a reader hears the label, then what the number means
  const said = document.createElement("span");
  said.className = "sr";
  said.textContent = requestsText(n);
  btn.append(badge, said);
}

export function renderFriends() {
  drawn = JSON.stringify(page.friendLists);
  const view = friendsView(page.friendLists);
  $("fReqTitle").hidden = !view.showRequests;
  $("fReqs").innerHTML = view.requests;
  $("fList").innerHTML = view.list;
  showRequestBadge();
}

async function change(path, body) {
  try {
    takeLists(await callServer("POST", path, body));
  } catch (e) {
    toastFailure(e);
  }
}

let sending = false;

async function sendRequest() {
  if (sending) return;
  if (!signedIn()) return startSignIn();
  const msg = $("fMsg");
  const name = $("fName").value.trim();
  if (!validName(name)) return setMessage(msg, "bad", "שם משתמש באנגלית, 3–16 תווים");
  // one request at a time: a second Enter must not send it again
  sending = true;
  $("fAdd").disabled = true;
  try {
    takeLists(await callServer("POST", "/api/friends/add", { name }));
    $("fName").value = "";
    setMessage(msg, "good", "הבקשה נשלחה");
  } catch (e) {
    showFailure(msg, e);
  } finally {
    sending = false;
    $("fAdd").disabled = false;
  }
}

function onListClick(ev) {
  const b = ev.target.closest("button");
  if (!b) return;
  // rows drawn before a sign-out stay on screen until the next signed-in load
  if (!signedIn()) return startSignIn();
  if (b.dataset.facc !== undefined) change("/api/friends/accept", { id: b.dataset.facc });
  else if (b.dataset.frm !== undefined) change("/api/friends/remove", { id: b.dataset.frm });
}

export function attachFriends() {
  $("fAdd").addEventListener("click", sendRequest);
  $("fName").addEventListener("keydown", (ev) => {
    if (ev.key === "Enter" && !$("fAdd").disabled) sendRequest();
  });
  $("fReqs").addEventListener("click", onListClick);
  $("fList").addEventListener("click", onListClick);
  onPageEnter("friends", loadFriends);
}
