// Headless Chromium for the art generators: WebGL through SwiftShader, so the
// pictures come out the same on any machine.
import { chromium } from "playwright-core";

export async function openPage({ width, height }) {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: [
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
    ],
  });
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 1 });
  page.on("pageerror", (e) => console.error("page error:", e.message));
  return { browser, page };
}

// A data URL's bytes.
export const dataBytes = (url) => Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
