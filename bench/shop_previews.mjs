#!/usr/bin/env node
// Time from entering the shop page to all eight cards showing their drawn
// previews, cold (a fresh browser context: models downloaded, every item drawn)
// and warm (leaving and entering again: previews come from the page's cache),
// median of 10 each in headless Chromium against the real launcher and the
// devserver. The reference is the same page's plain fetch of the day's offer,
// the round trip that every entry costs before any card can exist. Also: the
// longest main-thread task of a cold entry, a second launch in the same browser
// profile, and how much of each card the item covers at 1280 x 780.
//   ZAVU_LAUNCHER=build/dev/zavu-launcher node bench/shop_previews.mjs [--runs 10]
import { startWorld } from "../tests/ui/harness.mjs";

const args = process.argv.slice(2);
const runs = Number(args.includes("--runs") ? args[args.indexOf("--runs") + 1] : 10);
const offer = {
  featured: ["skin.cop", "skin.ninja"],
  daily: ["skin.kid.gold", "skin.boss", "pick.axe", "glider.storm", "skin.astronaut", "pick.scythe"],
};

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Clicks the shop button and answers when every card's picture is decoded,
// with the moment each one got its picture.
const enterShop = () =>
  new Promise((resolve) => {
    const t0 = performance.now();
    const at = new Map();
    const done = () => {
      const imgs = [...document.querySelectorAll("#p-shop img.model-preview")];
      if (imgs.length !== 8 || !imgs.every((i) => i.src.startsWith("data:") && i.complete)) return false;
      for (const i of imgs) if (!at.has(i)) at.set(i, performance.now() - t0);
      observer.disconnect();
      resolve({ total: performance.now() - t0, cards: [...at.values()].sort((a, b) => a - b) });
      return true;
    };
    const observer = new MutationObserver((records) => {
      for (const r of records) if (r.target.tagName === "IMG" && r.target.src.startsWith("data:")) at.set(r.target, performance.now() - t0);
      if (!done()) setTimeout(done, 0);
    });
    observer.observe(document.getElementById("p-shop"), { subtree: true, childList: true, attributes: true, attributeFilter: ["src"] });
    document.querySelector('#nav button[data-p="shop"]').click();
  });

// Item pixels (alpha above the contact shadow's) over card pixels, per kind.
const coverage = async () => {
  const out = [];
  for (const card of document.querySelectorAll("#p-shop .item")) {
    const img = card.querySelector("img.model-preview");
    if (!img?.naturalWidth) continue;
    const c = document.createElement("canvas");
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 180) n++;
    const scale = Math.min(img.clientWidth / img.naturalWidth, img.clientHeight / img.naturalHeight);
    out.push({ id: img.dataset.preview, share: (n * scale * scale) / (card.offsetWidth * card.offsetHeight) });
  }
  return out;
};

const watchLongTasks = () => {
  window.longest = 0;
  new PerformanceObserver((l) => { for (const e of l.getEntries()) window.longest = Math.max(window.longest, e.duration); }).observe({ type: "longtask" });
};

const plainFetch = async () => {
  const base = (await (await fetch("/api/state")).json()).settings.worker.replace(/\/+$/, "");
  const t0 = performance.now();
  await (await fetch(base + "/api/shop")).json();
  return performance.now() - t0;
};

const world = await startWorld();
const cold = [];
const warm = [];
const ref = [];
const perCard = [];
const firstCard = [];
const longest = [];
const settled = [];
const settledFirst = [];
const relaunch = [];
let shares = [];
try {
  world.dev.dev.state.shopOverride = offer;
  for (let i = 0; i <= runs; i++) {
    const context = await world.browser.newContext({ viewport: { width: 1280, height: 780 } });
    const page = await context.newPage();
    await page.goto(world.url);
    await page.waitForFunction(() => document.getElementById("cfState").textContent === "שרת: מחובר");
    await page.evaluate(watchLongTasks);
    const c = await page.evaluate(enterShop);
    const long = await page.evaluate(() => window.longest);
    if (i === 1) shares = await page.evaluate(coverage);
    await page.click('#nav button[data-p="home"]');
    const w = await page.evaluate(enterShop);
    const r = await page.evaluate(plainFetch);
    // a player who looks at the home page for 3 s first, in a fresh profile
    const fresh = await world.browser.newContext({ viewport: { width: 1280, height: 780 } });
    const later = await fresh.newPage();
    await later.goto(world.url);
    await later.waitForFunction(() => document.getElementById("cfState").textContent === "שרת: מחובר");
    await later.waitForTimeout(3000);
    const s3 = await later.evaluate(enterShop);
    await fresh.close();
    settled.push(s3.total);
    settledFirst.push(s3.cards[0]);
    // a second launch: a new page of the same profile
    const again = await context.newPage();
    await again.goto(world.url);
    await again.waitForFunction(() => document.getElementById("cfState").textContent === "שרת: מחובר");
    const l = await again.evaluate(enterShop);
    await context.close();
    if (i === 0) continue; // the first run warms the browser and the launcher
    cold.push(c.total);
    warm.push(w.total);
    ref.push(r);
    // pictures are drawn one at a time, so the gaps between arrivals are the drawing times
    perCard.push(...c.cards.slice(1).map((t, k) => t - c.cards[k]));
    firstCard.push(c.cards[0]);
    longest.push(long);
    relaunch.push(l.total);
  }
} finally {
  world.dev.dev.state.shopOverride = null;
  await world.stop();
}
const refMs = median(ref);
console.log(`shop page to eight drawn previews, median of ${runs} in headless Chromium (SwiftShader):`);
console.log(`  cold ${median(cold).toFixed(0)} ms (${(median(cold) / refMs).toFixed(1)}× the plain offer fetch of ${refMs.toFixed(1)} ms)`);
console.log(`  warm ${median(warm).toFixed(0)} ms (${(median(warm) / refMs).toFixed(1)}× the plain offer fetch)`);
console.log(`  cold/warm ${(median(cold) / median(warm)).toFixed(1)}`);
console.log(`  first card drawn after ${median(firstCard).toFixed(0)} ms cold; then per card ${median(perCard).toFixed(1)} ms (median gap between pictures)`);
console.log(`  cold after 3 s on the home page ${median(settled).toFixed(0)} ms, first card after ${median(settledFirst).toFixed(0)} ms`);
console.log(`  longest main-thread task of a cold entry ${median(longest).toFixed(0)} ms (median), ${Math.max(...longest).toFixed(0)} ms (worst)`);
console.log(`  second launch (pictures from the page's storage) ${median(relaunch).toFixed(0)} ms (${(median(relaunch) / refMs).toFixed(1)}× the plain offer fetch)`);
const kindOf = (id) => (id.startsWith("skin.") ? "skin" : id.startsWith("pick.") ? "pickaxe" : "glider");
console.log("item pixels over card pixels at 1280 x 780:");
for (const kind of ["skin", "pickaxe", "glider"]) {
  const mine = shares.filter((x) => kindOf(x.id) === kind);
  console.log(`  ${kind.padEnd(8)} ${mine.map((x) => `${x.id} ${(100 * x.share).toFixed(1)} %`).join(", ")}`);
}
