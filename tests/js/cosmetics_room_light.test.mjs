import { test } from "node:test";
import assert from "node:assert/strict";
import { CubeUVReflectionMapping, DataUtils, HalfFloatType } from "three";
import { halfFloatsOfRgbe, roomTexture } from "../../ui/src/cosmetics/stage.js";
import { rgbeOf } from "../../tools/modelgen/room_light.mjs";
import { roomLight } from "../../ui/src/cosmetics/room_light.js";

const decode = (bytes) => Array.from(halfFloatsOfRgbe(Uint8Array.from(bytes)), DataUtils.fromHalfFloat);

test("shared-exponent texels keep each colour within half a percent of its brightest channel", () => {
  for (const rgb of [[0, 0, 0], [1, 0.5, 0], [0.0012, 0.003, 0.002], [3.7, 3.6, 0.2], [120, 80, 95], [0.25, 0.25, 0.25]]) {
    const out = decode(rgbeOf(...rgb));
    const top = Math.max(...rgb);
    rgb.forEach((v, k) => assert.ok(Math.abs(out[k] - v) <= 0.005 * top + 1e-7, `${rgb} -> ${out}`));
    assert.equal(out[3], 1);
  }
});

test("the baked room decodes to a cube-UV texture of its size with light in it", async () => {
  const t = await roomTexture();
  assert.equal(t.mapping, CubeUVReflectionMapping);
  assert.equal(t.type, HalfFloatType);
  assert.deepEqual([t.image.width, t.image.height], [roomLight.width, roomLight.height]);
  const values = Array.from(t.image.data, DataUtils.fromHalfFloat);
  assert.ok(values.every(Number.isFinite));
  assert.ok(values.reduce((a, b) => Math.max(a, b)) > 1, "the room's lamps are brighter than white");
});

test("a room light that does not match its size is refused", async () => {
  const short = { width: roomLight.width, height: roomLight.height + 1, rgbe: roomLight.rgbe };
  await assert.rejects(roomTexture(short), /does not match its size/);
});
