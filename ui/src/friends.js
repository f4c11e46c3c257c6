// The friends page: requests by in-game name, accept, reject, cancel, remove,
// and the presence of friends. The server answers every change with the whole
// record, which is drawn again.
import { page, signedIn } from "./state.js";
import { callServer } from "./api.js";
import { friendsView, signedOutHint } from "./friends_view.js";
import { validName } from "./text.js";
import { onPageEnter } from "./pages.js";
import { showToast } from "./toast.js";
import { startSignIn } from "./account.js";
import { $ } from "./dom.js";

export async function loadFriends() {
  if (!signedIn()) {
    $("fList").innerHTML = signedOutHint;
    return;
  }
  let answer;
  try {
    answer = await callServer("GET", "/api/friends");
  } catch {
    return;
  }
  // a sign-out while the answer was on its way keeps the signed-out view
  if (!signedIn()) return;
  page.friendLists = answer;
  renderFriends();
}

export function renderFriends() {
  const view = friendsView(page.friendLists);
  $("fReqTitle").hidden = !view.showRequests;
  $("fReqs").innerHTML = view.requests;
  $("fList").innerHTML = view.list;
}

async function change(path, body) {
  try {
    page.friendLists = await callServer("POST", path, body);
    renderFriends();
  } catch (e) {
    showToast(e.message, true);
  }
}

async function sendRequest() {
  if (!signedIn()) return startSignIn();
  const msg = $("fMsg");
  const name = $("fName").value.trim();
  if (!validName(name)) {
    msg.textContent = "שם משתמש באנגלית, 3–16 תווים";
    return;
  }
  try {
    page.friendLists = await callServer("POST", "/api/friends/add", { name });
  } catch (e) {
    msg.textContent = e.message;
    return;
  }
  $("fName").value = "";
  msg.textContent = "הבקשה נשלחה";
  renderFriends();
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
    if (ev.key === "Enter") sendRequest();
  });
  $("fReqs").addEventListener("click", onListClick);
  $("fList").addEventListener("click", onListClick);
  onPageEnter("friends", loadFriends);
}
