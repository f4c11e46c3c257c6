// The app icon: a heavy gold "Z" with a hard shadow on a night-purple tile,
// drawn on a 2D canvas at every size it is needed in (small sizes are drawn
// on their own pixel grid, not scaled down, so they stay crisp).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { dataBytes } from "./chromium.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

export const icoSizes = [16, 24, 32, 48, 64, 128, 256];

function drawIcon(size) {
  const c = document.createElement("canvas");
  c.width = c.height = size;
  const g = c.getContext("2d");
  const r = size * 0.22;
  g.beginPath();
  g.roundRect(0, 0, size, size, r);
  g.clip();
  const bg = g.createLinearGradient(0, 0, size, size);
  bg.addColorStop(0, "#3a2a7a");
  bg.addColorStop(1, "#0d0920");
  g.fillStyle = bg;
  g.fillRect(0, 0, size, size);
  if (size >= 32) {
    // the closing storm circle behind the letter
    const glow = g.createRadialGradient(size * 0.5, size * 0.62, size * 0.05, size * 0.5, size * 0.62, size * 0.62);
    glow.addColorStop(0, "#b65cff66");
    glow.addColorStop(1, "#b65cff00");
    g.fillStyle = glow;
    g.fillRect(0, 0, size, size);
    g.strokeStyle = "#b65cffaa";
    g.lineWidth = size * 0.035;
    g.beginPath();
    g.arc(size * 0.5, size * 0.54, size * 0.36, 0, Math.PI * 2);
    g.stroke();
  }
  g.font = `900 ${size * 0.86}px Rubik`;
  g.textAlign = "center";
  g.textBaseline = "alphabetic";
  const x = size * 0.5;
  const y = size * 0.82;
  g.setTransform(1, 0, -0.12, 1, size * 0.06, 0);
  g.fillStyle = "#00000099";
  g.fillText("Z", x, y + size * 0.05);
  const gold = g.createLinearGradient(0, size * 0.15, 0, size * 0.85);
  gold.addColorStop(0, "#ffe27a");
  gold.addColorStop(1, "#f0a21a");
  g.fillStyle = gold;
  g.fillText("Z", x, y);
  if (size >= 24) {
    g.lineWidth = Math.max(1, size * 0.02);
    g.strokeStyle = "#a86a00";
    g.strokeText("Z", x, y);
  }
  const rgba = Array.from(g.getImageData(0, 0, size, size).data);
  return { size, rgba, png: c.toDataURL("image/png") };
}

export async function makeIcons(page, outDir, { packIco }) {
  const font = fs.readFileSync(path.join(repo, "node_modules/@fontsource/rubik/files/rubik-latin-900-normal.woff2"));
  await page.setContent("<!doctype html><body></body>");
  await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const face = new FontFace("Rubik", bytes, { weight: "900" });
    document.fonts.add(await face.load());
  }, font.toString("base64"));
  const draw = async (size) => {
    const im = await page.evaluate(drawIcon, size);
    return { size, rgba: Uint8Array.from(im.rgba), png: dataBytes(im.png) };
  };
  const ico = [];
  for (const s of icoSizes) ico.push(await draw(s));
  fs.writeFileSync(path.join(outDir, "favicon.ico"), packIco(ico));
  for (const s of [192, 512]) fs.writeFileSync(path.join(outDir, `icon-${s}.png`), (await draw(s)).png);
}
