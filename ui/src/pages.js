// Page switching. Each page's loader registers itself here, so that pages
// built later (shop, friends, admin) plug in without touching the shell.
import { page } from "./state.js";

export const pageTitles = {
  home: "בית",
  shop: "חנות יומית",
  friends: "חברים",
  settings: "הגדרות",
  admin: "ניהול",
};

const loaders = {};
const switchers = [];

export function onPageEnter(id, fn) {
  (loaders[id] ??= []).push(fn);
}

// fn runs on every switch, whichever page is left or entered.
export function onPageSwitch(fn) {
  switchers.push(fn);
}

export function showPage(id) {
  page.currentPage = id;
  for (const b of document.querySelectorAll("#nav button")) {
    b.classList.toggle("on", b.dataset.p === id);
    if (b.dataset.p === id) b.setAttribute("aria-current", "page");
    else b.removeAttribute("aria-current");
  }
  for (const s of document.querySelectorAll("section.page")) s.hidden = s.id !== `p-${id}`;
  document.getElementById("pageTitle").textContent = pageTitles[id] ?? "";
  for (const fn of switchers) fn();
  runLoaders(id);
}

// The loaders of one page without switching to it (the friends page's 20 s refresh).
export function runLoaders(id) {
  for (const fn of loaders[id] ?? []) fn();
}

export function attachNavigation() {
  for (const b of document.querySelectorAll("#nav button")) b.addEventListener("click", () => showPage(b.dataset.p));
}
