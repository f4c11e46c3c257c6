// The admin console: key figures, players, today's shop, news, maintenance,
// game servers, recent purchases and publishing through the launcher.
import { page, signedIn } from "./state.js";
import { callServer, serverBase } from "./api.js";
import { readToken } from "./token.js";
import { onPageEnter, showPage } from "./pages.js";
import { renderState } from "./status.js";
import { refreshFromServer } from "./account.js";
import { showToast, toastFailure } from "./toast.js";
import { confirmed } from "./confirm.js";
import { catalogueItems, findItem } from "./cosmetics/catalogue.js";
import * as view from "./admin_view.js";
import * as local from "./local.js";
import { $, setMessage, showFailure } from "./dom.js";

let selectedPlayer = null;

const setMsg = setMessage;

// Runs one request; the outcome goes to the message line, or to a toast
// without one. success: the text, or a function of the answer giving it.
// Answers the request's answer, or undefined after a failure.
async function adminAction(request, line, success) {
  try {
    const answer = await request();
    const text = typeof success === "function" ? success(answer) : success;
    if (line) setMsg(line, "good", text);
    else showToast(text);
    return answer;
  } catch (e) {
    if (line) showFailure(line, e);
    else toastFailure(e);
    return undefined;
  }
}

export function fillItemSelect(select, items, selectedId) {
  select.innerHTML = view.itemOptionsHtml(items, selectedId);
}

// Set when the field was edited after a lookup: actions wait for a new lookup
// rather than hit the player found before or a half-typed name.
let selectionCleared = false;
const adminTarget = () => view.adminTarget(selectedPlayer, $("aUser").value);

// The player named in a toast: the one the server answered with, else the target.
const who = (answer, user) => answer?.user?.name ?? selectedPlayer?.name ?? user;

// A player action: refused until a new lookup once the field was edited.
function playerAction(path, body, success) {
  if (selectionCleared) return showToast(view.chooseText, true);
  const user = adminTarget();
  return adminAction(post(path, { user, ...body }), null, (answer) => success(who(answer, user)));
}
const post = (path, body) => () => callServer("POST", path, body);

function showStats(s) {
  $("kUsers").textContent = String(s.users);
  $("kMatches").textContent = String(s.matches);
  $("kSales").textContent = String(s.salesToday);
  $("kCoins").textContent = String(s.coinsSpentToday);
  $("aServers").innerHTML = view.serverRowsHtml(s.servers);
  $("aRecent").innerHTML = view.recentRowsHtml(s.recent, (id) => findItem(id)?.name);
  $("aMaintMsg").value = s.maintenance?.msg ?? "";
}

function showShop(shop) {
  const priced = view.pricedItems(catalogueItems());
  const featured = Array.isArray(shop?.featured) ? shop.featured : [];
  fillItemSelect($("aF1"), priced, featured[0]);
  fillItemSelect($("aF2"), priced, featured[1]);
  $("aShopFind").value = "";
  const box = $("aDaily");
  box.replaceChildren();
  for (const id of Array.isArray(shop?.daily) ? shop.daily : []) {
    const select = document.createElement("select");
    select.setAttribute("aria-label", `פריט יומי ${box.children.length + 1}`);
    fillItemSelect(select, priced, id);
    box.append(select);
  }
}

export async function loadAdmin() {
  if (!signedIn() || page.profile.admin !== true) return;
  fillItemSelect($("aItem"), catalogueItems(), null);
  try {
    showStats(await callServer("GET", "/api/admin/stats"));
  } catch (e) {
    toastFailure(e);
  }
  try {
    showShop((await callServer("GET", "/api/shop")).shop);
    $("aNewsList").innerHTML = view.newsRowsHtml((await callServer("GET", "/api/news")).news);
  } catch {
    // the box keeps what it showed; the figures above carry the message
  }
}

// q: the typed text, or the looked-up player's id when refreshing after a change.
async function lookUp(q) {
  const line = $("aUserInfo");
  const answer = await adminAction(() => callServer("GET", `/api/admin/user?q=${encodeURIComponent(q)}`), line, "");
  if (!answer) return;
  selectedPlayer = answer.user;
  selectionCleared = false;
  line.textContent = view.playerLine(answer.user);
}

function clearSelection() {
  if (!selectedPlayer) return;
  selectedPlayer = null;
  selectionCleared = true;
  setMsg($("aUserInfo"), "", view.chooseText);
}

async function changeCoins() {
  // the field reads empty for text that is no number, which must not pass as 0
  if ($("aDelta").validity.badInput) return showToast("מספר מטבעות לא תקין", true);
  if (selectionCleared) return showToast(view.chooseText, true);
  const user = adminTarget();
  await adminAction(post("/api/admin/coins", { user, delta: view.coinsDelta($("aDelta").value) }), null, (a) => `המטבעות עודכנו · ${who(a, user)}`);
  // the same player the change addressed, even if the field was edited since
  await lookUp(user);
}

async function fullLocker() {
  if (selectionCleared) return showToast(view.chooseText, true);
  const user = adminTarget();
  if (!user) return showToast("בחר שחקן לפי שם או מזהה דיסקורד", true);
  const btn = $("aFullLocker");
  btn.disabled = true;
  try {
    const answer = await callServer("POST", "/api/admin/full-locker", { user });
    selectedPlayer = answer.user;
    $("aUserInfo").textContent = view.lockerLine(answer.user);
    showToast(`פול לוקר ניתן לשחקן ${answer.user.name} · נוספו ${answer.granted} פריטים`);
  } catch (e) {
    toastFailure(e);
  } finally {
    btn.disabled = false;
  }
}

function attachPlayerBox() {
  $("aFind").addEventListener("click", () => lookUp($("aUser").value.trim()));
  $("aUser").addEventListener("input", clearSelection);
  $("aCoins").addEventListener("click", changeCoins);
  $("aGive").addEventListener("click", () => playerAction("/api/admin/give", { item: $("aItem").value }, (n) => `הפריט נשלח · ${n}`));
  $("aFullLocker").addEventListener("click", fullLocker);
  // a ban takes a second click, as removing the game does
  $("aBan").addEventListener("click", (e) => {
    if (confirmed(e.currentTarget)) playerAction("/api/admin/ban", { banned: true }, (n) => `השחקן נחסם · ${n}`);
  });
  $("aUnban").addEventListener("click", () => playerAction("/api/admin/ban", { banned: false }, (n) => `החסימה בוטלה · ${n}`));
}

// The shop selects hold every priced item: typing in the search field keeps
// only the matching ones (and each select's chosen one) in the lists.
function filterShopSelects() {
  const q = $("aShopFind").value.trim().toLowerCase();
  for (const select of document.querySelectorAll("#aF1, #aF2, #aDaily select")) {
    for (const o of select.options) o.hidden = q !== "" && !o.selected && !`${o.textContent} ${o.value}`.toLowerCase().includes(q);
  }
}

function attachShopBox() {
  $("aShopFind").addEventListener("input", filterShopSelects);
  $("aShop").addEventListener("click", () => {
    const featured = [$("aF1").value, $("aF2").value];
    const daily = [...$("aDaily").querySelectorAll("select")].map((s) => s.value);
    adminAction(post("/api/admin/shop", { featured, daily }), $("aShopMsg"), "החנות של היום נקבעה");
  });
  $("aShopReset").addEventListener("click", async () => {
    await adminAction(post("/api/admin/shop", { reset: true }), $("aShopMsg"), "החנות חזרה לסבב האוטומטי");
    loadAdmin();
  });
}

function attachNewsBox() {
  $("aNews").addEventListener("click", async () => {
    const title = $("aNewsT");
    const body = $("aNewsB");
    const posted = await adminAction(post("/api/admin/news", { title: title.value, body: body.value }), null, "פורסם");
    // a refused post keeps the draft, so that nothing typed is lost
    if (posted) {
      title.value = "";
      body.value = "";
    }
    loadAdmin();
    refreshFromServer();
  });
  $("aNewsList").addEventListener("click", async (e) => {
    const btn = e.target.closest("[data-delnews]");
    if (!btn || !confirmed(btn)) return;
    await callServer("POST", "/api/admin/news", { delete: Number(btn.dataset.delnews) }).catch(() => {});
    loadAdmin();
  });
}

function attachMaintenanceBox() {
  $("aMaintOn").addEventListener("click", () =>
    adminAction(post("/api/admin/maintenance", { on: true, msg: $("aMaintMsg").value }), null, "מצב תחזוקה פעיל"),
  );
  $("aMaintOff").addEventListener("click", () =>
    adminAction(post("/api/admin/maintenance", { on: false }), null, "מצב תחזוקה כבוי"),
  );
}

// The chosen path, or "" after a cancel or a failed pick.
const pickPath = (kind) => local.pick(kind).then((a) => a?.path ?? "", () => "");

async function publishRelease() {
  const dir = await pickPath("folder");
  if (!dir) return;
  try {
    page.launcherState = await local.publish(dir, readToken());
  } catch (e) {
    return showFailure($("aPubMsg"), e);
  }
  showPage("home");
  renderState();
}

async function uploadLauncher() {
  const file = await pickPath("file");
  if (!file) return;
  const msg = $("aPubMsg");
  setMsg(msg, "", "מעלה…");
  try {
    const { size } = await local.publishLauncher(file, readToken());
    setMsg(msg, "good", view.launcherUploadText(size, serverBase()));
  } catch (e) {
    showFailure(msg, e);
  }
}

export function attachAdmin() {
  attachPlayerBox();
  attachShopBox();
  attachNewsBox();
  attachMaintenanceBox();
  $("aPublish").addEventListener("click", publishRelease);
  $("aLauncher").addEventListener("click", uploadLauncher);
  onPageEnter("admin", loadAdmin);
}
