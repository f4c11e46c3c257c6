// Development gallery: every catalogue item's picture with its id and name.
// node tools/modelgen/gallery.mjs            serve it and print the address
// node tools/modelgen/gallery.mjs shot.png   save a full-page screenshot and exit

import { bundle, serve, launchBrowser } from "./page.mjs";

const entry = `
import { catalogueItems } from "./catalogue.js";
import { hydratePreviews } from "./thumbnails.js";
document.body.style.cssText = "margin:0;background:#1b1740;font:12px sans-serif;color:#eee;display:grid;grid-template-columns:repeat(10,auto);gap:6px;padding:8px";
const only = location.hash.slice(1).split(",").filter(Boolean);
const px = only.length ? 256 : 150;
for (const it of catalogueItems().filter((it) => !only.length || only.includes(it.id))) {
  const cell = document.createElement("div");
  cell.style.cssText = "background:#2a2460;border-radius:6px;padding:4px;text-align:center";
  cell.innerHTML = '<img style="width:' + px + 'px;height:' + px + 'px;display:block" data-preview="' + it.id + '"><div>' + it.id + '</div><div dir="rtl">' + it.name + '</div>';
  document.body.append(cell);
}
const t0 = performance.now();
hydratePreviews(document).then(() => { window.galleryMs = performance.now() - t0; window.galleryDone = true; });
`;

const dir = await bundle("cosmetics-gallery", entry);
const { server, url } = await serve(dir);
const shot = process.argv[2];
if (!shot) {
  console.log(`gallery at ${url}`);
} else {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1700, height: 900 } });
    page.on("console", (m) => m.type() === "error" && console.error(m.text()));
    await page.goto(url + (process.env.GALLERY_IDS ? "#" + process.env.GALLERY_IDS : ""));
    await page.waitForFunction(() => window.galleryDone, null, { timeout: 600000 });
    console.log(`all pictures in ${Math.round(await page.evaluate(() => window.galleryMs))} ms`);
    await page.screenshot({ path: shot, fullPage: true });
  } finally {
    await browser.close();
    server.close();
  }
}
