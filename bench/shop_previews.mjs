#!/usr/bin/env node
// Time from entering the shop page to all eight cards showing their drawn
// previews, cold (a fresh browser context: models downloaded, every item drawn)
// and warm (leaving and entering again: previews come from the page's cache),
// median of 10 each in headless Chromium against the real launcher and the
// devserver. The reference is the same page's plain fetch of the day's offer,
// the round trip that every entry costs before any card can exist.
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
try {
  world.dev.dev.state.shopOverride = offer;
  for (let i = 0; i <= runs; i++) {
    const context = await world.browser.newContext({ viewport: { width: 1280, height: 780 } });
    const page = await context.newPage();
    await page.goto(world.url);
    await page.waitForFunction(() => document.getElementById("cfState").textContent === "שרת: מחובר");
    const c = await page.evaluate(enterShop);
    await page.click('#nav button[data-p="home"]');
    const w = await page.evaluate(enterShop);
    const r = await page.evaluate(plainFetch);
    await context.close();
    if (i === 0) continue; // the first run warms the browser and the launcher
    cold.push(c.total);
    warm.push(w.total);
    ref.push(r);
    // pictures are drawn one at a time, so the gaps between arrivals are the drawing times
    perCard.push(...c.cards.slice(1).map((t, k) => t - c.cards[k]));
    firstCard.push(c.cards[0]);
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
