// Item pictures in headless Chromium (WebGL through SwiftShader).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { bundle, serve, launchBrowser } from "../../tools/modelgen/page.mjs";

const entry = `
import { catalogueItems } from "./catalogue.js";
import { hydratePreviews, itemThumbnail } from "./thumbnails.js";
window.cos = { catalogueItems, hydratePreviews, itemThumbnail };
window.draws = 0;
// every drawn picture comes back from the picture worker once
const listen = Worker.prototype.addEventListener;
Worker.prototype.addEventListener = function (type, f, ...rest) {
  if (type !== "message") return listen.call(this, type, f, ...rest);
  return listen.call(this, type, (e) => { if (e.data?.png) window.draws++; f(e); }, ...rest);
};
// Alpha at a few places of a data URL picture.
window.probe = async (url) => {
  const img = new Image();
  img.src = url;
  await img.decode();
  const c = document.createElement("canvas");
  c.width = img.width; c.height = img.height;
  const g = c.getContext("2d");
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, c.width, c.height).data;
  const a = (x, y) => d[(y * c.width + x) * 4 + 3];
  let centre = 0;
  for (let y = 96; y < 160; y++) for (let x = 96; x < 160; x++) centre = Math.max(centre, a(x, y));
  return { w: img.width, h: img.height, corners: [a(0, 0), a(255, 0), a(0, 255), a(255, 255)], centre };
};
window.ready = true;
`;

let dir, browser;
before(async () => {
  dir = await bundle("cosmetics-test", entry);
  browser = await launchBrowser();
});
after(async () => browser?.close());

async function openPage(options) {
  const { server, url } = await serve(dir, options);
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(url);
  await page.waitForFunction(() => window.ready);
  return { page, errors, close: async () => { await page.close(); server.close(); } };
}

test("every catalogue item gets a 256 px picture with a transparent background", { timeout: 600000 }, async () => {
  const { page, close } = await openPage();
  try {
    const results = await page.evaluate(async () => {
      const out = [];
      for (const it of window.cos.catalogueItems()) {
        const url = await window.cos.itemThumbnail(it.id);
        out.push({ id: it.id, png: url.startsWith("data:image/png;base64,"), ...(await window.probe(url)) });
      }
      return out;
    });
    assert.equal(results.length, 200);
    for (const r of results) {
      assert.ok(r.png, r.id);
      assert.deepEqual([r.w, r.h], [256, 256], r.id);
      assert.deepEqual(r.corners, [0, 0, 0, 0], `${r.id} corners`);
      assert.ok(r.centre > 0, `${r.id} centre is empty`);
    }
  } finally {
    await close();
  }
});

test("hydrating: shared drawings, removed elements, failing models", { timeout: 120000 }, async () => {
  const { page, errors, close } = await openPage({ failing: new Set(["kid"]), modelDelayMs: 300 });
  try {
    const r = await page.evaluate(async () => {
      document.body.innerHTML = ["skin.cop", "skin.cop", "skin.boss", "skin.kid", "skin.kid.gold", "pick.axe", "glider.storm"]
        .map((id) => `<img data-preview="${id}" alt="x">`).join("");
      const imgs = [...document.querySelectorAll("img")];
      const gone = imgs[2];
      const run = window.cos.hydratePreviews(document);
      gone.remove();
      await run;
      const draws = window.draws;
      // a second pass answers from the cache and keeps the failed model failed
      await window.cos.hydratePreviews(document);
      return { src: imgs.map((i) => i.getAttribute("src")), alt: imgs.map((i) => i.alt), draws, drawsAfter: window.draws };
    });
    const [cop1, cop2, boss, kid, kidGold, axe, storm] = r.src.map((s, i) => ({ src: s, alt: r.alt[i] }));
    assert.ok(cop1.src?.startsWith("data:image/png"));
    assert.equal(cop1.src, cop2.src);
    assert.equal(boss.src, null, "removed element got a picture");
    for (const f of [kid, kidGold]) {
      assert.equal(f.src, null);
      assert.equal(f.alt, "תצוגת הפריט לא נטענה");
    }
    for (const ok of [axe, storm]) assert.ok(ok.src?.startsWith("data:image/png"));
    assert.equal(r.draws, 4, "cop once, boss, axe, storm");
    assert.equal(r.drawsAfter, 4);
    const previewErrors = errors.filter((e) => e.startsWith("Item preview"));
    assert.ok(previewErrors.some((e) => e.includes("skin.kid ") && e.includes("Model download failed")), previewErrors.join("\n"));
    assert.ok(previewErrors.some((e) => e.includes("skin.kid.gold")));
  } finally {
    await close();
  }
});

test("pictures at a card's size, kept in the page's storage for the next launch", { timeout: 120000 }, async () => {
  const { server, url } = await serve(dir);
  const context = await browser.newContext();
  const load = async () => {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.ready);
    const r = await page.evaluate(async () => {
      const out = [];
      for (const id of ["skin.cop", "glider.storm"]) {
        const src = await window.cos.itemThumbnail(id, { width: 300, height: 180 });
        out.push({ src, ...(await window.probe(src)) });
      }
      return { out, draws: window.draws };
    });
    await page.close();
    return r;
  };
  try {
    const first = await load();
    assert.equal(first.draws, 2);
    for (const p of first.out) assert.deepEqual([p.w, p.h], [300, 180]);
    const second = await load();
    assert.equal(second.draws, 0, "the second launch draws nothing");
    assert.deepEqual(second.out.map((p) => p.src), first.out.map((p) => p.src));
  } finally {
    await context.close();
    server.close();
  }
});
