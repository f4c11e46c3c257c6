import { test } from "node:test";
import assert from "node:assert/strict";
import { Bone, BufferGeometry, Float32BufferAttribute, Uint16BufferAttribute, Uint8BufferAttribute, MeshStandardMaterial, Skeleton, SkinnedMesh, Group } from "three";
import { styleColour, isSkinTone, hexToLinear, rgbToHsl, hslToRgb } from "../../ui/src/cosmetics/colour.js";
import { bodyPatterns } from "../../ui/src/cosmetics/patterns.js";
import { outfitLooks } from "../../ui/src/cosmetics/looks.js";
import { outfitSkins, skinStyles } from "../../ui/src/cosmetics/catalogue.js";
import { outfitGeometry, regionBoxes, applyOutfit } from "../../ui/src/cosmetics/outfit.js";
import { styleGeometry, buildSkin } from "../../ui/src/cosmetics/models.js";
import { gearBuilders } from "../../ui/src/cosmetics/gear.js";

const close = (a, b, eps = 1e-6, msg = "") => a.forEach((v, i) => assert.ok(Math.abs(v - b[i]) < eps, `${msg} ${a} vs ${b}`));
const style = (id) => skinStyles.find((s) => s.id === id);

test("style colour maths on known colours", () => {
  // gold on mid grey: L = 0.5, each channel 0.5 * 0.3 + tint * (0.35 + 0.65) * 0.7
  close(styleColour(style("gold"), 0.5, 0.5, 0.5), [0.85, 0.696, 0.346], 1e-9, "gold");
  // white under lava exceeds 1 in red and is capped
  close(styleColour(style("lava"), 1, 1, 1), [1, 0.7168, 0.4792], 1e-9, "lava");
  // neon turns pure red by 0.45 turn and keeps full saturation
  const [h, s, l] = rgbToHsl(...styleColour(style("neon"), 1, 0, 0));
  close([h, s, l], [0.45, 1, 0.5], 1e-9, "neon");
  // a grey has no saturation to multiply: it stays grey
  close(styleColour(style("candy"), 0.4, 0.4, 0.4), [0.4, 0.4, 0.4], 1e-9, "candy grey");
  close(hslToRgb(...rgbToHsl(0.2, 0.5, 0.7)), [0.2, 0.5, 0.7], 1e-9, "hsl round trip");
});

test("style copy keeps the attribute's scale and a fourth component", () => {
  const g = new BufferGeometry();
  g.setAttribute("position", new Float32BufferAttribute([0, 0, 0], 3));
  g.setAttribute("color", new Uint8BufferAttribute([128, 128, 128, 77], 4, true));
  const out = styleGeometry(g, style("gold")).getAttribute("color");
  assert.equal(out.normalized, true);
  assert.equal(out.itemSize, 4);
  const L = 128 / 255;
  const want = [1, 0.78, 0.28].map((t) => Math.round(Math.min(1, L * 0.3 + t * (0.35 + 1.3 * L) * 0.7) * 255));
  assert.deepEqual([...out.array], [...want, 77]);
  assert.deepEqual([...g.getAttribute("color").array], [128, 128, 128, 77]);
});

test("skin tone test", () => {
  const cases = [["#e8b48e", true], ["#b07850", true], ["#8d5524", false], ["#2f6fd0", false], ["#9aa0a8", false], ["#ffffff", false], ["#b7410e", false]];
  for (const [hex, want] of cases) assert.equal(isSkinTone(...hexToLinear(hex)), want, hex);
  assert.deepEqual(hexToLinear("#111"), hexToLinear("#111111"));
});

test("every body pattern holds at one point and not at another", () => {
  const cases = {
    chestpanel: [[0, 1.3, 0.2], [0, 1.3, 0]],
    kneepads: [[0, 0.5, 0], [0, 0.7, 0]],
    sash: [[0.1, 1.19, 0], [0.1, 1.4, 0]],
    tabard: [[0, 1, 0.15], [0.2, 1, 0.15]],
    vest: [[0.1, 1.2, 0.1], [0.02, 1.2, 0.1]],
    vestOpen: [[0.1, 1.2, 0.1], [0.02, 1.2, 0.1]],
    circuit: [[0.2, 1.3, -0.1], [0.2, 1.2, -0.1]],
    sidestripe: [[-0.2, 1, 0], [0.1, 1, 0]],
    chevron: [[0.1, 1.23, 0.1], [0.1, 1.3, 0.1]],
    buttons: [[0.05, 1.18, 0.2], [0.05, 1.225, 0.2]],
    reflect: [[0, 0.35, 0], [0, 0.5, 0]],
    stars: [[Math.PI / 122, Math.PI / 94, Math.PI / 106], [0, 1, 0]],
    robehem: [[0, 0.1, 0], [0, 0.5, 0]],
    jersey: [[0.18, 1, 0], [0, 1.27, -0.15]],
    socks: [[0, 0.3, 0], [0, 0.5, 0]],
    fur: [[Math.PI / 140 - (33 * 1) / 70 + 0, 1, (Math.PI / 2 + 21) / 64], [0, 0, 0]],
    neonlines: [[0.12, 1, 0], [0.18, 1, 0]],
    lamellar: [[0, 0.7, 0], [0, 0.73, 0]],
    emblem: [[0, 1.3, 0.2], [0, 1.2, 0]],
    boots: [[0, 0.3, 0], [0, 0.5, 0]],
    royal: [[0.3, 1.2, 0], [0.1, 1.2, 0]],
    ribs: [[0, 1.2, 0.15], [0.1, 1.215, 0.15]],
    bones: [[0.12, 0.5, 0.1], [0.12, 0.1, 0.1]],
    torn: [[Math.PI / 74, Math.PI / 82, 0], [0, 0, 0]],
    santa: [[0, 0.9, 0], [0, 1.2, -0.1]],
    wraps: [[0, 0.6, 0], [0, 0.63, 0]],
    belly: [[0, 1.1, 0.15], [0, 1.1, 0]],
  };
  assert.deepEqual(Object.keys(cases).sort(), Object.keys(bodyPatterns).sort());
  for (const [name, [inside, outside]] of Object.entries(cases)) {
    assert.equal(bodyPatterns[name](...inside), true, `${name} inside`);
    assert.equal(bodyPatterns[name](...outside), false, `${name} outside`);
  }
  // the truncating remainder keeps the dividend's sign: negative heights never stripe
  assert.equal(bodyPatterns.lamellar(0, -0.005, 0), true);
  assert.equal(bodyPatterns.lamellar(0, -0.06, 0), true);
  assert.equal(bodyPatterns.lamellar(0, 0.06, 0), false);
});

test("every outfit has a look whose pattern and gear exist", () => {
  for (const o of outfitSkins) {
    const look = outfitLooks[o.id];
    assert.ok(look, o.id);
    assert.ok(bodyPatterns[look.pattern], `${o.id} pattern`);
    if (look.lpattern) assert.ok(bodyPatterns[look.lpattern], `${o.id} lpattern`);
    for (const g of look.gear) assert.ok(gearBuilders[g], `${o.id} gear ${g}`);
  }
  assert.equal(Object.keys(gearBuilders).length, 56);
});

// A tiny skinned fixture: one vertex per case, each bound to a named bone.
const SKIN = hexToLinear("#e8b48e");
const DARK = [0.05, 0.04, 0.04];
const CLOTH = [0.1, 0.3, 0.8];
const boneNames = ["root", "hips", "spine", "chest", "neck", "head", "upperarm_L", "hand_L", "thigh_L", "foot_L"];

function fixture(vertices) {
  const g = new BufferGeometry();
  g.setAttribute("position", new Float32BufferAttribute(vertices.flatMap((v) => v.p), 3));
  g.setAttribute("color", new Float32BufferAttribute(vertices.flatMap((v) => v.c), 3));
  g.setAttribute("skinIndex", new Uint16BufferAttribute(vertices.flatMap((v) => v.j), 4));
  g.setAttribute("skinWeight", new Float32BufferAttribute(vertices.flatMap((v) => v.w ?? [1, 0, 0, 0]), 4));
  return g;
}

const vert = (bone, p, c, w) => ({ p, c, j: [boneNames.indexOf(bone), 0, 0, 0], w });
const nameOf = (k) => boneNames[k] ?? "";

function colourAfter(outfit, v) {
  const out = outfitGeometry(fixture([v]), outfitLooks[outfit], nameOf).getAttribute("color");
  return [out.getX(0), out.getY(0), out.getZ(0)];
}

const k = (c) => Math.min(1.25, Math.max(0.72, 0.86 + (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] - 0.4) * 0.45));
const pal = (outfit, key, stored) => hexToLinear(outfitLooks[outfit].pal[key]).map((v) => Math.min(1, v * k(stored)));
const belt = (stored) => [0.04, 0.04, 0.05].map((v) => v * k(stored));

test("outfit rules per region", () => {
  const cases = [
    ["head skin, no skin colour in palette: unchanged", "pirate", vert("head", [0, 1.7, 0.1], SKIN), SKIN],
    ["head skin takes skin", "alien", vert("head", [0, 1.7, 0.1], SKIN), pal("alien", "skin", SKIN)],
    ["dark head vertex takes hair", "pirate", vert("head", [0, 1.85, 0], DARK), pal("pirate", "hair", DARK)],
    ["dark head vertex without hair: unchanged", "ninja", vert("head", [0, 1.85, 0], DARK), DARK],
    ["covered neck takes shirt", "ninja", vert("neck", [0, 1.5, 0], SKIN), pal("ninja", "shirt", SKIN)],
    ["bare neck keeps skin when palette has none", "pirate", vert("neck", [0, 1.5, 0], SKIN), SKIN],
    ["gloved hand", "ninja", vert("hand_L", [0.28, 0.7, 0], SKIN), pal("ninja", "gloves", SKIN)],
    ["bare hand with gloves only for sleeves: builder covers hands", "builder", vert("hand_L", [0.28, 0.7, 0], SKIN), pal("builder", "gloves", SKIN)],
    ["bare hand, gloves in palette but hands not covered", "viking", vert("hand_L", [0.28, 0.7, 0], CLOTH), pal("viking", "gloves", CLOTH)],
    ["foot takes shoes", "chef", vert("foot_L", [0.14, 0.05, 0.05], CLOTH), pal("chef", "shoes", CLOTH)],
    ["leg takes pants", "pirate", vert("thigh_L", [0.12, 0.7, 0], CLOTH), pal("pirate", "pants", CLOTH)],
    ["leg pattern", "astronaut", vert("thigh_L", [0.12, 0.5, 0], CLOTH), pal("astronaut", "pants2", CLOTH)],
    ["bare skin leg stays skin-less", "pirate", vert("thigh_L", [0.12, 0.5, 0], SKIN), SKIN],
    ["hips at 0.89 is leg", "pirate", vert("hips", [0, 0.89, 0], CLOTH), pal("pirate", "pants", CLOTH)],
    ["hips at 0.9 is belt", "pirate", vert("hips", [0, 0.9, 0], CLOTH), belt(CLOTH)],
    ["hips at 0.9 with a belt pattern", "ninja", vert("hips", [0, 0.9, 0], CLOTH), pal("ninja", "shirt2", CLOTH)],
    ["torso below 0.93 is belt", "chef", vert("spine", [0, 0.92, 0.1], CLOTH), belt(CLOTH)],
    ["torso pattern", "astronaut", vert("chest", [0, 1.3, 0.2], CLOTH), pal("astronaut", "shirt2", CLOTH)],
    ["torso plain", "astronaut", vert("chest", [0, 1.3, -0.2], CLOTH), pal("astronaut", "shirt", CLOTH)],
    ["bare skin arm keeps skin", "alien", vert("upperarm_L", [0.2, 1.2, 0], SKIN), pal("alien", "shirt", SKIN)],
    ["uncovered skin arm without skin in palette", "pirate", vert("upperarm_L", [0.25, 1.2, 0], SKIN), SKIN],
    ["diver arms show the stripes", "diver", vert("upperarm_L", [0.2, 1.2, 0], SKIN), pal("diver", "shirt2", SKIN)],
    ["knight arms stay plain shirt", "knight", vert("upperarm_L", [0.1, 1.2, 0.15], SKIN), pal("knight", "shirt", SKIN)],
    ["all weights zero: first slot decides", "pirate", vert("foot_L", [0, 1.3, 0], CLOTH, [0, 0, 0, 0]), pal("pirate", "shoes", CLOTH)],
    ["unknown bone counts as torso", "chef", { p: [0.05, 1.18, 0.2], c: CLOTH, j: [42, 0, 0, 0] }, pal("chef", "shirt2", CLOTH)],
  ];
  for (const [name, outfit, v, want] of cases) close(colourAfter(outfit, v), want, 1e-6, name);
});

test("a dominant later slot wins; ties go to the earliest", () => {
  const v = { p: [0, 1.3, 0], c: CLOTH, j: [boneNames.indexOf("chest"), boneNames.indexOf("foot_L"), 0, 0], w: [0.3, 0.7, 0, 0] };
  close(colourAfter("chef", v), pal("chef", "shoes", CLOTH));
  const tie = { ...v, w: [0.5, 0.5, 0, 0] };
  close(colourAfter("chef", tie), pal("chef", "shirt", CLOTH));
});

test("brightness factor caps channels at 1", () => {
  const white = [1, 1, 1];
  const c = colourAfter("chef", vert("chest", [0, 1.3, -0.1], white));
  close(c, [1, 1, 1]);
});

function skinnedFixture(vertices, names = boneNames) {
  const bones = names.map((n) => Object.assign(new Bone(), { name: n }));
  const pos = { hips: [0, 0.95, 0], spine: [0, 0.97, 0], chest: [0, 1.13, 0], head: [0, 1.57, -0.005], neck: [0, 1.43, -0.005] };
  bones.forEach((b) => b.position.set(...(pos[b.name] ?? [0, 0, 0])));
  const root = new Group();
  bones.forEach((b) => root.add(b));
  root.updateMatrixWorld(true);
  const mesh = new SkinnedMesh(fixture(vertices), new MeshStandardMaterial({ vertexColors: true }));
  root.add(mesh);
  mesh.bind(new Skeleton(bones));
  return { root, mesh };
}

test("region boxes relative to their bones, with fall-backs", () => {
  const { mesh } = skinnedFixture([
    vert("head", [-0.15, 1.55, -0.1], SKIN), vert("head", [0.15, 1.9, 0.12], SKIN),
    vert("chest", [-0.2, 1.15, -0.1], CLOTH), vert("chest", [0.2, 1.45, 0.12], CLOTH),
  ]);
  const { H, T } = regionBoxes(mesh);
  close([H.x0, H.x1, H.y0, H.y1, H.z0, H.z1], [-0.15, 0.15, -0.02, 0.33, -0.095, 0.125], 1e-6, "H");
  close([H.cx, H.w, H.h, H.d], [0, 0.3, 0.35, 0.22], 1e-6, "H size");
  close([T.x0, T.y0, T.y1, T.z1], [-0.2, 0.02, 0.32, 0.12], 1e-6, "T");
  // no spine vertices: the spine box is the chest box, seen from the spine bone
  close([T.zs1], [0.12], 1e-6, "zs1");

  const empty = skinnedFixture([vert("foot_L", [0, 0, 0], CLOTH)]).mesh;
  const fb = regionBoxes(empty);
  close([fb.H.x0, fb.H.y0, fb.H.z1, fb.H.w], [-0.16, 1.53 - 1.57, 0.21 + 0.005, 0.32], 1e-6, "head fall-back");
  close([fb.T.x1, fb.T.y0, fb.T.z0, fb.T.zs1], [0.29, 0, -0.21, 0.28], 1e-6, "chest fall-back");
});

test("outfit on a clone: gear flagged on its bones, geometry copy cached, model untouched", () => {
  const { root, mesh } = skinnedFixture([vert("head", [0, 1.7, 0.1], SKIN), vert("chest", [0, 1.3, 0.2], CLOTH)]);
  const source = mesh.geometry;
  const before = [...source.getAttribute("color").array];
  applyOutfit(root, "pirate");
  const head = root.children.find((b) => b.name === "head");
  assert.ok(head.children.length > 0 && head.children.every((c) => c.userData.outfitGear));
  assert.notEqual(mesh.geometry, source);
  assert.deepEqual([...source.getAttribute("color").array], before);
  const again = skinnedFixture([]);
  again.mesh.geometry = source;
  applyOutfit(again.root, "pirate");
  assert.equal(again.mesh.geometry, mesh.geometry);
});

test("buildSkin: unknown style gives the plain look; styles share copies", () => {
  const { root } = skinnedFixture([vert("head", [0, 1.7, 0.1], SKIN)]);
  const model = { scene: root, animations: [] };
  const meshOf = (o) => { let m; o.traverse((x) => { if (x.isSkinnedMesh) m = x; }); return m; };
  const plain = meshOf(buildSkin(model, "skin.kid.purple"));
  assert.equal(plain.geometry, meshOf(root).geometry);
  assert.equal(plain.frustumCulled, false);
  const a = meshOf(buildSkin(model, "skin.kid.gold"));
  const b = meshOf(buildSkin(model, "skin.kid.gold"));
  assert.notEqual(a.geometry, meshOf(root).geometry);
  assert.equal(a.geometry, b.geometry);
  assert.equal(a.material, b.material);
  assert.equal(a.material.metalness, 0.75);
  assert.equal(a.material.roughness, 0.3);
  const lava = meshOf(buildSkin(model, "skin.kid.lava"));
  close(lava.material.emissive.toArray(), [1, 0.32, 0.08]);
  assert.equal(lava.material.emissiveIntensity, 0.35);
});
