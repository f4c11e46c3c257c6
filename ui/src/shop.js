// The daily shop page and the buy and gift sheet. The server decides every
// purchase; the page only shows the catalogue's price for the day's offer.
import { page, signedIn } from "./state.js";
import { callServer } from "./api.js";
import { boughtText, buyText, giftedText, noFriendsText, shopGrids, shopTimerText } from "./shop_view.js";
import { hydratePreviews } from "./cosmetics/thumbnails.js";
import { loadFriends } from "./friends.js";
import { renderAccount, startSignIn } from "./account.js";
import { onPageEnter } from "./pages.js";
import { showToast } from "./toast.js";
import { $, applyMarkupStyles } from "./dom.js";

let pending = null; // {id, gift} of the open sheet
let sending = false;

const owned = () => (signedIn() && Array.isArray(page.profile.owned) ? page.profile.owned : []);

export async function loadShop() {
  let answer;
  try {
    answer = await callServer("GET", "/api/shop");
  } catch {
    $("shopTimer").textContent = "אין חיבור לחנות";
    return;
  }
  page.shop = answer.shop ?? { featured: [], daily: [] };
  const grids = shopGrids(page.shop, owned());
  $("featured").innerHTML = grids.featured;
  $("daily").innerHTML = grids.daily;
  applyMarkupStyles($("featured"));
  applyMarkupStyles($("daily"));
  hydratePreviews(document).catch((e) => console.error("Item preview", e));
  $("shopTimer").textContent = shopTimerText(Date.now());
}

function fillGiftTo() {
  const select = $("giftTo");
  const chosen = select.value;
  const friends = page.friendLists.friends ?? [];
  select.replaceChildren(...friends.map((f) => new Option(f.name, f.id)));
  if (friends.some((f) => f.id === chosen)) select.value = chosen;
  const err = $("buyErr");
  if (friends.length === 0) err.textContent = noFriendsText;
  else if (err.textContent === noFriendsText) err.textContent = "";
  $("buyYes").disabled = friends.length === 0 || sending;
}

export function openBuySheet(id, gift) {
  if (!signedIn()) return startSignIn();
  const mine = { id, gift };
  pending = mine;
  $("buyTitle").textContent = gift ? "מתנה לחבר" : "רכישה";
  $("buyText").textContent = buyText(id, page.shop, page.profile.coins);
  $("giftRow").hidden = !gift;
  $("giftMsgRow").hidden = !gift;
  $("giftMsg").value = "";
  $("buyErr").textContent = "";
  if (gift) {
    fillGiftTo();
    loadFriends().then(() => {
      if (pending === mine && !$("buyOv").hidden) fillGiftTo();
    });
  } else {
    $("buyYes").disabled = sending;
  }
  $("buyOv").hidden = false;
}

function closeSheet() {
  $("buyOv").hidden = true;
  pending = null;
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
  sending = true;
  $("buyYes").disabled = true;
  try {
    const answer = await request;
    page.profile = answer.profile ?? page.profile;
    renderAccount();
    loadShop();
    if (pending === p) closeSheet();
    showToast(p.gift ? giftedText(recipient) : boughtText);
  } catch (e) {
    if (pending === p) $("buyErr").textContent = e.message;
  } finally {
    sending = false;
    if (pending) $("buyYes").disabled = pending.gift && (page.friendLists.friends ?? []).length === 0;
  }
}

function onGridClick(ev) {
  const b = ev.target.closest("button");
  if (!b) return;
  if (b.dataset.buy !== undefined) openBuySheet(b.dataset.buy, false);
  else if (b.dataset.gift !== undefined) openBuySheet(b.dataset.gift, true);
}

export function attachShop() {
  $("featured").addEventListener("click", onGridClick);
  $("daily").addEventListener("click", onGridClick);
  $("buyYes").addEventListener("click", buyYes);
  $("buyNo").addEventListener("click", closeSheet);
  onPageEnter("shop", loadShop);
}
