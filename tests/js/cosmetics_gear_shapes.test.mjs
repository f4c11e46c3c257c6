import { test } from "node:test";
import assert from "node:assert/strict";
import { Box3, Vector3 } from "three";
import { gearBuilders } from "../../ui/src/cosmetics/gear.js";

const box = (x0, x1, y0, y1, z0, z1) => ({ x0, x1, y0, y1, z0, z1, cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, cz: (z0 + z1) / 2, w: x1 - x0, h: y1 - y0, d: z1 - z0 });
const H = box(-0.19, 0.19, -0.05, 0.34, -0.18, 0.2);
const T = { ...box(-0.26, 0.26, 0, 0.34, -0.14, 0.16), zs1: 0.14 };

function bounds(object) {
  object.updateMatrixWorld(true);
  return new Box3().setFromObject(object);
}

// Every vertex of the object, in the frame of the bone it hangs on.
function vertices(object) {
  object.updateMatrixWorld(true);
  const out = [];
  object.traverse((o) => {
    const p = o.geometry?.getAttribute("position");
    if (!p) return;
    for (let i = 0; i < p.count; i++) out.push(new Vector3().fromBufferAttribute(p, i).applyMatrix4(o.matrixWorld));
  });
  return out;
}

test("rounded stand-ins keep the size of the box they replace", () => {
  const cases = [
    ["knightHelm", 0, [H.w + 0.06, H.h + 0.06, H.d + 0.06]],
    ["robotHead", 0, [H.w + 0.08, H.h + 0.02, H.d + 0.06]],
    ["lifepack", 0, [0.42, 0.46, 0.18]],
    ["chestPlate", 0, [0.78 * T.w, 0.62 * T.h, 0.06]],
  ];
  for (const [name, index, size] of cases) {
    const [[, g]] = gearBuilders[name](H, T);
    const s = bounds(g.children[index]).getSize(new Vector3());
    for (const [k, want] of ["xyz"].flatMap((a) => [...a]).map((k, i) => [k, size[i]])) assert.ok(Math.abs(s[k] - want) < 1e-6, `${name} ${k}: ${s[k]} vs ${want}`);
  }
});

test("hoods leave the eyes free and stay round the head", () => {
  const eyeLine = H.y0 + 0.52 * H.h;
  const [[, ninja]] = gearBuilders.ninjaHood(H, T);
  const cloth = ninja.children.slice(0, 2).flatMap(vertices);
  assert.ok(!cloth.some((v) => v.z > H.cz && Math.abs(v.y - eyeLine) < 0.03), "the eye slit is covered");
  const b = bounds(ninja.children[0]).union(bounds(ninja.children[1]));
  assert.ok(b.min.x >= H.x0 - 0.03 && b.max.x <= H.x1 + 0.03 && b.max.y <= H.y1 + 0.03, "the hood stands off the head");

  // the dinosaur hood frames the face: nothing in front of it between chin and brow
  const [[, dino]] = gearBuilders.dinoHood(H, T);
  const face = vertices(dino).filter((v) => Math.abs(v.x - H.cx) < 0.08 && v.y > H.y0 + 0.08 && v.y < H.y0 + 0.55 * H.h && v.z > H.z1 - 0.04);
  assert.deepEqual(face, [], "a part of the hood covers the face");
});
