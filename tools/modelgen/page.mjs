// A small page that runs the cosmetics modules in headless Chromium: bundles an
// entry and the picture worker with esbuild, serves them with the model files
// from a loopback port.

import http from "node:http";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const modelsDir = path.join(root, "ui/models");

export async function bundle(name, entrySource) {
  const dir = path.join(root, "build", name);
  await mkdir(dir, { recursive: true });
  const common = { bundle: true, format: "esm", logLevel: "error", nodePaths: [path.join(root, "node_modules")] };
  await esbuild.build({
    ...common,
    stdin: { contents: entrySource, resolveDir: path.join(root, "ui/src/cosmetics"), loader: "js" },
    outfile: path.join(dir, "app.js"),
  });
  await esbuild.build({ ...common, entryPoints: [path.join(root, "ui/src/cosmetics/picture_worker.js")], outfile: path.join(dir, "picture_worker.js") });
  await writeFile(path.join(dir, "index.html"), `<!doctype html><meta charset="utf-8"><body><script type="module" src="app.js"></script></body>`);
  return dir;
}

// failing: model ids answered with 404, to show download failures.
export function serve(dir, { failing = new Set(), modelDelayMs = 0 } = {}) {
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    const m = url.pathname.match(/^\/models\/([a-z0-9]+)\.txt$/);
    try {
      if (m) {
        if (failing.has(m[1])) return res.writeHead(404).end("missing");
        const body = await readFile(path.join(modelsDir, `${m[1]}.txt`));
        if (modelDelayMs) await new Promise((r) => setTimeout(r, modelDelayMs));
        return res.writeHead(200, { "content-type": "text/plain" }).end(body);
      }
      const file = url.pathname === "/" ? "index.html" : url.pathname.slice(1);
      const body = await readFile(path.join(dir, path.basename(file)));
      const type = file.endsWith(".js") ? "text/javascript" : "text/html";
      res.writeHead(200, { "content-type": type }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--no-first-run",
      "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
  });
}
