// The daily shop page and the buy and gift sheet. The server decides every
// purchase; the page only shows the catalogue's price for the day's offer.
import { page, signedIn } from "./state.js";
import { callServer, unreachable } from "./api.js";
import * as view from "./shop_view.js";
import { itemPrice } from "./cosmetics/catalogue.js";
import { hydratePreviews, itemThumbnail } from "./cosmetics/thumbnails.js";
import { loadFriends } from "./friends.js";
import { refreshFromServer, renderAccount, startSignIn } from "./account.js";
import { onPageEnter } from "./pages.js";
import { onOfflineChange, setOffline } from "./offline.js";
import { showToast } from "./toast.js";
import { $, applyMarkupStyles, showFailure } from "./dom.js";

let pending = null; // {id, gift} of the open sheet
let sending = false;
let opener = null; // what had the focus before the sheet opened

const owned = () => (signedIn() && Array.isArray(page.profile.owned) ? page.profile.owned : []);
const coins = () => (signedIn() ? Number(page.profile.coins) || 0 : null);
const friends = () => page.friendLists.friends ?? [];

// Draws the cards of the last loaded shop with the current balance and connection.
function renderShop() {
  if (!page.shop) return;
  const grids = view.shopGrids(page.shop, owned(), { coins: coins(), offline: page.offline });
  $("featured").innerHTML = grids.featured;
  $("daily").innerHTML = grids.daily;
  applyMarkupStyles($("featured"));
  applyMarkupStyles($("daily"));
  hydratePreviews(document).catch((e) => console.error("Item preview", e));
}

export async function loadShop() {
  let answer;
  try {
    answer = await callServer("GET", "/api/shop");
  } catch (e) {
    $("shopTimer").textContent = "אין חיבור לחנות";
    // the cards stay, but nothing can be ordered until the server is back
    if (unreachable(e)) setOffline(true);
    return;
  }
  page.shop = answer.shop ?? { featured: [], daily: [] };
  renderShop();
  $("shopTimer").textContent = view.shopTimerText(Date.now());
}

// The confirm button: its price, or what it does while the request runs;
// disabled while a request runs, without enough coins, offline, or with no one to gift to.
function updateConfirm() {
  if (!pending) return;
  const price = itemPrice(pending.id, page.shop) ?? 0;
  const yes = $("buyYes");
  yes.textContent = view.confirmLabel(pending.gift, price, sending);
  yes.disabled = sending || view.coinsShort(pending.id, page.shop, coins()) > 0 || page.offline || (pending.gift && friends().length === 0);
  $("buyNo").disabled = sending;
  $("buyAfter").textContent = view.afterText(price, coins());
}

function fillGiftTo() {
  const select = $("giftTo");
  const chosen = select.value;
  select.replaceChildren(...friends().map((f) => new Option(f.name, f.id)));
  if (friends().some((f) => f.id === chosen)) select.value = chosen;
  const err = $("buyErr");
  if (friends().length === 0) err.textContent = view.noFriendsText;
  else if (err.textContent === view.noFriendsText) err.textContent = "";
  updateConfirm();
}

function showItem(id, mine) {
  const item = view.sheetItem(id);
  const pic = $("buyPic");
  pic.removeAttribute("src");
  pic.alt = item.name;
  itemThumbnail(id).then(
    (url) => pending === mine && (pic.src = url),
    (e) => console.error("Item preview", id, e),
  );
  $("buyItem").style.setProperty("--rar", item.color);
  $("buyRarity").textContent = item.line;
  $("buyName").textContent = item.name;
  $("buyPrice").innerHTML = view.priceHtml(id, page.shop);
}

export function openBuySheet(id, gift) {
  if (!signedIn()) return startSignIn();
  const mine = { id, gift };
  pending = mine;
  opener = document.activeElement;
  $("buyTitle").textContent = gift ? "מתנה לחבר" : "רכישה";
  showItem(id, mine);
  $("buyText").textContent = view.buyText(id, page.shop, page.profile.coins);
  $("giftRow").hidden = !gift;
  $("giftMsgRow").hidden = !gift;
  $("giftMsg").value = "";
  $("buyErr").textContent = "";
  if (gift) {
    fillGiftTo();
    loadFriends().then(() => {
      if (pending === mine && !$("buyOv").hidden) fillGiftTo();
    });
  }
  updateConfirm();
  $("buyOv").hidden = false;
  holdFocus(true);
  const first = [$("giftTo"), $("buyYes"), $("buyNo")].find((el) => !el.disabled && el.offsetParent !== null);
  first?.focus();
}

// While the sheet is open nothing behind it takes the pointer or the keyboard.
function holdFocus(on) {
  // the forced update keeps the page behind its own overlay locked
  const locked = !$("lforce").hidden;
  for (const el of document.querySelectorAll("aside, main")) el.inert = on || locked;
}

// Tab and Shift+Tab go round the sheet's own controls.
function keepTabInside(ev) {
  const controls = [...$("buyOv").querySelectorAll("button, select, input, summary")].filter((el) => !el.disabled && el.offsetParent !== null);
  if (controls.length === 0) return ev.preventDefault();
  const first = controls[0];
  const last = controls.at(-1);
  const at = document.activeElement;
  if (ev.shiftKey && (at === first || !controls.includes(at))) {
    ev.preventDefault();
    last.focus();
  } else if (!ev.shiftKey && (at === last || !controls.includes(at))) {
    ev.preventDefault();
    first.focus();
  }
}

function closeSheet() {
  const was = pending;
  $("buyOv").hidden = true;
  pending = null;
  holdFocus(false);
  if (!was) return;
  // the card may have been drawn anew (or lost its buy button) meanwhile
  const card = (sel) => document.querySelector(`#p-shop button[${sel}="${CSS.escape(was.id)}"]`);
  const back = opener?.isConnected ? opener : card(was.gift ? "data-gift" : "data-buy") ?? card("data-gift");
  back?.focus();
}

function setSending(on) {
  sending = on;
  updateConfirm();
}

async function buyYes() {
  const p = pending;
  if (!p || sending) return;
  const select = $("giftTo");
  const recipient = select.selectedOptions[0]?.textContent ?? "";
  const request = p.gift
    ? callServer("POST", "/api/gift", { item: p.id, toId: select.value, msg: $("giftMsg").value.trim() })
    : callServer("POST", "/api/buy", { item: p.id });
  // one request at a time, so that a double click never pays twice
  setSending(true);
  try {
    const answer = await request;
    page.profile = answer.profile ?? page.profile;
    renderAccount();
    loadShop();
    if (pending === p) closeSheet();
    showToast(p.gift ? view.giftedText(recipient) : view.boughtText);
  } catch (e) {
    if (pending === p) showFailure($("buyErr"), e);
    // a refusal for too few coins means the balance shown is old
    if (e.status === 402) refreshFromServer().then(updateConfirm, updateConfirm);
  } finally {
    setSending(false);
  }
}

function onGridClick(ev) {
  const b = ev.target.closest("button");
  if (!b || b.disabled) return;
  if (b.dataset.buy !== undefined) openBuySheet(b.dataset.buy, false);
  else if (b.dataset.gift !== undefined) openBuySheet(b.dataset.gift, true);
}

function attachSheet() {
  $("buyYes").addEventListener("click", buyYes);
  $("buyNo").addEventListener("click", () => sending || closeSheet());
  const overlay = $("buyOv");
  overlay.addEventListener("keydown", (ev) => {
    if (ev.key === "Escape" && !sending) closeSheet();
    if (ev.key === "Tab") keepTabInside(ev);
  });
  // a click on the backdrop, outside the sheet, closes it
  overlay.addEventListener("click", (ev) => {
    if (ev.target === overlay && !sending) closeSheet();
  });
}

export function attachShop() {
  $("featured").addEventListener("click", onGridClick);
  $("daily").addEventListener("click", onGridClick);
  attachSheet();
  onOfflineChange(() => {
    renderShop();
    updateConfirm();
  });
  onPageEnter("shop", loadShop);
}
