#!/usr/bin/env node
// Bakes the soft room that item pictures reflect: three.js RoomEnvironment in
// a 32 px cube, prefiltered by PMREM, read back and written as shared-exponent
// (RGBE) texels, deflated, to ui/src/cosmetics/room_light.js. The picture
// worker then uploads it as it is instead of rendering and prefiltering the
// room, which took about 0.4 s of shader work in software WebGL.
//   node tools/modelgen/room_light.mjs
import { writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { deflateSync } from "node:zlib";
import { DataUtils } from "three";
import { bundle, serve, launchBrowser } from "./page.mjs";
import { writeArtVersion } from "./art_version.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const roomLightFile = path.join(here, "../../ui/src/cosmetics/room_light.js");

const entry = `
import { CubeCamera, HalfFloatType, PMREMGenerator, WebGLCubeRenderTarget, WebGLRenderer } from "three";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";
window.bake = () => {
  const renderer = new WebGLRenderer();
  const cube = new WebGLCubeRenderTarget(32, { type: HalfFloatType });
  new CubeCamera(0.1, 100, cube).update(renderer, new RoomEnvironment(renderer));
  const target = new PMREMGenerator(renderer).fromCubemap(cube.texture);
  const { width, height } = target;
  const texels = new Uint16Array(width * height * 4);
  renderer.readRenderTargetPixels(target, 0, 0, width, height, texels);
  return { width, height, texels: Array.from(texels) };
};
`;

// Shared-exponent bytes: three mantissas and an exponent biased by 128.
export function rgbeOf(r, g, b) {
  const top = Math.max(r, g, b);
  if (!(top > 1e-32)) return [0, 0, 0, 0];
  const e = Math.ceil(Math.log2(top + 1e-12));
  const f = 256 / 2 ** e;
  const q = (v) => Math.min(255, Math.max(0, Math.round(v * f)));
  return [q(r), q(g), q(b), e + 128];
}

async function bake() {
  const dir = await bundle("room-light", entry);
  const { server, url } = await serve(dir);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.bake);
    return await page.evaluate(() => window.bake());
  } finally {
    await browser.close();
    server.close();
  }
}

export async function writeRoomLight() {
  const { width, height, texels } = await bake();
  const bytes = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const [r, g, b] = [0, 1, 2].map((k) => DataUtils.fromHalfFloat(texels[i * 4 + k]));
    bytes.set(rgbeOf(r, g, b), i * 4);
  }
  const packed = deflateSync(bytes, { level: 9 }).toString("base64");
  const source = `// Written by tools/modelgen/room_light.mjs: the prefiltered room item pictures
// reflect, as deflated RGBE texels in three.js's cube-UV layout.
export const roomLight = {
  width: ${width},
  height: ${height},
  rgbe: "${packed}",
};
`;
  writeFileSync(roomLightFile, source);
  writeArtVersion();
  console.log(`room light ${width} x ${height}: ${packed.length} characters of base64`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) await writeRoomLight();
