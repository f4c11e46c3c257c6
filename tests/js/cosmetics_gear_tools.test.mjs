import { test } from "node:test";
import assert from "node:assert/strict";
import { Vector3 } from "three";
import { gearBuilders, gearMaterial } from "../../ui/src/cosmetics/gear.js";
import { buildGlider, buildPickaxe, gliderAnchors, lineMeet, paintCanopy } from "../../ui/src/cosmetics/tools.js";
import { frameSilhouette, worldPoints } from "../../ui/src/cosmetics/framing.js";
import { BoxGeometry, CylinderGeometry, FrontSide, Group, Matrix4, Mesh, NormalBlending, PerspectiveCamera, SphereGeometry } from "three";
import { faceted, twoSided } from "../../ui/src/cosmetics/shapes.js";

const box = (x0, x1, y0, y1, z0, z1) => ({ x0, x1, y0, y1, z0, z1, cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, cz: (z0 + z1) / 2, w: x1 - x0, h: y1 - y0, d: z1 - z0 });
const H = box(-0.157, 0.157, -0.05, 0.3, -0.16, 0.17);
const T = { ...box(-0.2, 0.2, 0, 0.32, -0.11, 0.12), zs1: 0.115 };
const near = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) < eps, `${a} vs ${b}`);

test("beard chin boxes follow the length factor", () => {
  for (const [name, height, centre] of [["beardWhite", 0.1, -0.0175], ["beardBlack", 0.06, -0.0025], ["beardOrange", 0.088, -0.013]]) {
    const [[bone, g]] = gearBuilders[name](H, T);
    assert.equal(bone, "head");
    const chin = g.children[1];
    near(chin.geometry.parameters.height, height);
    near(chin.position.y, H.y0 + centre);
    near(chin.rotation.x, -0.15);
  }
});

test("crown: first point on the left, jewel in front, open band", () => {
  const [[bone, g]] = gearBuilders.crown(H, T);
  assert.equal(bone, "head");
  const [band, first, ...rest] = g.children;
  assert.equal(band.geometry.parameters.openEnded, true);
  near(first.position.x, H.cx + 0.5 * H.w);
  near(first.position.z, H.cz);
  const jewel = rest[rest.length - 1];
  near(jewel.position.z, H.cz + 0.5 * H.w);
  assert.equal(rest.length, 6);
});

test("gear sizes scale with the head box", () => {
  const wide = box(-0.2075, 0.2075, -0.05, 0.35, -0.2, 0.2);
  const [[, narrow]] = gearBuilders.hardHat(H, T);
  const [[, big]] = gearBuilders.hardHat(wide, T);
  near(big.children[0].geometry.parameters.radius / narrow.children[0].geometry.parameters.radius, 0.415 / 0.314, 1e-6);
});

test("paired and off-chest gear goes to the named bones", () => {
  const bones = (name) => gearBuilders[name](H, T).map(([b]) => b);
  assert.deepEqual(bones("flippers"), ["foot_L", "foot_R"]);
  assert.deepEqual(bones("pauldrons"), ["upperarm_L", "upperarm_R"]);
  assert.deepEqual(bones("holster"), ["thigh_R", "hips"]);
  assert.deepEqual(bones("apron"), ["spine"]);
  const [[, apron]] = gearBuilders.apron(H, T);
  near(apron.children[0].position.z, T.zs1 - 0.02);
  const [[, pack]] = gearBuilders.lifepack(H, T);
  near(pack.children[0].position.z, T.z0 - 0.09);
});

test("gear materials are shared per colour and options; builders make new meshes", () => {
  assert.equal(gearMaterial("#ffd400"), gearMaterial("#ffd400", {}));
  assert.notEqual(gearMaterial("#ffd400"), gearMaterial("#ffd400", { r: 0.4 }));
  const glass = gearMaterial("#9fe3ff", { op: 0.55, r: 0.05 });
  assert.equal(glass.transparent, true);
  assert.equal(glass.depthWrite, false);
  const [a] = gearBuilders.divingMask(H, T), [b] = gearBuilders.divingMask(H, T);
  assert.notEqual(a[1], b[1]);
  assert.equal(a[1].children[1].material, gearMaterial("#ffd400"));
  assert.equal(gearBuilders.flippers(H, T)[0][1].material, gearMaterial("#ffd400"));
});

test("pickaxe materials per pickaxe; unknown ids build the default", () => {
  const head = (id) => buildPickaxe(id).children[2].material;
  assert.equal(head("pick.ice").emissiveIntensity, 0.45);
  assert.equal(head("pick.gold").emissive.getHexString(), "ffcf3a");
  assert.equal(head("pick.default").emissive.getHex(), 0);
  assert.equal(head("pick.lava").color.getHexString(), "ff5a1f");
  assert.equal(buildPickaxe("pick.lava").children[2].geometry.type, "BoxGeometry");
  assert.equal(head("pick.nothing"), head("pick.default"));
  assert.equal(buildPickaxe("pick.ice").children.length, 5);
});

test("glider anchors", () => {
  const dome = gliderAnchors("dome");
  assert.equal(dome.length, 6);
  for (const [x, y, z] of dome) {
    near(Math.hypot(x, z), 2.2277, 1e-4);
    near(y, 2.4004, 1e-4);
  }
  near(dome[0][0], 2.2277, 1e-4);
  for (const [x, y, z] of gliderAnchors("umbrella")) {
    near(Math.hypot(x, z), 1.942, 1e-3);
    near(y, 2.9778, 1e-4);
  }
  assert.deepEqual(gliderAnchors("anything"), dome);
  assert.equal(gliderAnchors("wing").length, 4);
  assert.deepEqual(lineMeet, [0, 1.45, 0]);
});

// A recording stand-in for a 2D context, enough to follow the canopy painting.
function recorder() {
  const ops = [];
  return { ops, globalAlpha: 1, fillStyle: "", fillRect(x, y, w, h) { ops.push([this.fillStyle, this.globalAlpha, x, y, w, h]); } };
}

test("canopy painting", () => {
  const solid = recorder();
  paintCanopy(solid, { c: ["#3c096c", "#c77dff"], pattern: "solid" });
  assert.deepEqual(solid.ops, [["#3c096c", 1, 0, 0, 256, 128]]);
  const stripes = recorder();
  paintCanopy(stripes, { c: ["#a", "#b"], pattern: "stripes" });
  assert.deepEqual(stripes.ops.slice(1).map((o) => o[2]), [0, 64, 128, 192]);
  const checker = recorder();
  paintCanopy(checker, { c: ["#a", "#b"], pattern: "checker" });
  const cells = checker.ops.slice(1);
  assert.equal(cells.length, 32);
  assert.deepEqual(cells[0], ["#b", 0.35, 0, 96, 256, 32]);
  assert.deepEqual(cells[1], ["#b", 0.35, 0, 32, 32, 32]);
  assert.equal(cells.filter((o) => o[3] === 96 && o[4] === 256).length, 16);
});

// Corners of boxes as the drawn points of an item.
const boxPoints = (w, h, d, at = [0, 0, 0]) => {
  const g = new Group();
  const m = new Mesh(new BoxGeometry(w, h, d));
  m.position.set(...at);
  g.add(m);
  return worldPoints(g);
};

// The points' extent in the picture after framing, in normalised device coordinates.
function extentAfter(camera, points) {
  const m = new Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  const v = new Vector3();
  const e = { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
  for (let i = 0; i < points.length; i += 3) {
    v.set(points[i], points[i + 1], points[i + 2]).applyMatrix4(m);
    e.x0 = Math.min(e.x0, v.x), e.x1 = Math.max(e.x1, v.x), e.y0 = Math.min(e.y0, v.y), e.y1 = Math.max(e.y1, v.y);
  }
  return e;
}

test("framing: the item's outline fills the picture up to the margin, centred, whatever the card's shape", () => {
  const cases = [
    // name, size of the item, picture aspect, elevation, which side limits
    ["standing figure, square", [0.5, 1.8, 0.3], 1, 0.12, "y"],
    ["standing figure, wide featured card", [0.5, 1.8, 0.3], 1.85, 0.12, "y"],
    ["flat glider, square", [4, 0.8, 2], 1, 0.05, "x"],
    ["flat glider, tall card", [4, 0.8, 2], 0.8, 0.05, "x"],
    ["off-centre pickaxe", [0.6, 1.2, 0.1], 1.2, 0, "y"],
  ];
  for (const [name, [w, h, d], aspect, elevation, limit] of cases) {
    const points = boxPoints(w, h, d, [0.3, 2, -0.5]);
    const cam = new PerspectiveCamera(30, 1, 0.1, 40);
    frameSilhouette(cam, points, { aspect, margin: 0.05, elevation });
    assert.equal(cam.aspect, aspect, name);
    assert.ok(cam.position.z > -0.5 + d / 2, `${name}: camera in front`);
    const e = extentAfter(cam, points);
    const span = { x: e.x1 - e.x0, y: e.y1 - e.y0 };
    const other = limit === "x" ? "y" : "x";
    near(span[limit], 1.8, 1e-6);
    assert.ok(span[other] <= 1.8 + 1e-6, `${name}: ${other} ${span[other]}`);
    near((e.x0 + e.x1) / 2, 0, 1e-6);
    near((e.y0 + e.y1) / 2, 0, 1e-6);
  }
});

test("framing: figures share a height scale, so a short one stays short on its card", () => {
  const cam = new PerspectiveCamera(30, 1, 0.1, 40);
  const height = (h) => {
    const points = boxPoints(0.4, h, 0.3, [0, h / 2, 0]);
    frameSilhouette(cam, points, { aspect: 1, minHeight: 1.8 });
    const e = extentAfter(cam, points);
    return (e.y1 - e.y0) / 2;
  };
  near(height(1.8), 0.9, 1e-3);
  near(height(2.2), 0.9, 1e-3);
  const kid = height(1.2);
  assert.ok(kid > 0.55 && kid < 0.65, `kid fills ${kid}`);
});

test("framing: own top and bottom margins, and a closer crop that keeps the top and cuts the bottom", () => {
  const points = boxPoints(0.5, 1.9, 0.3, [0, 0.95, 0]);
  const cam = new PerspectiveCamera(30, 1, 0.1, 40);
  for (const [zoom, y0] of [[1, -1], [1.3, null]]) {
    frameSilhouette(cam, points, { aspect: 1.2, top: 0.04, bottom: 0, zoom });
    const e = extentAfter(cam, points);
    near(e.y1, 0.92, 1e-6);
    if (y0 !== null) near(e.y0, y0, 1e-6);
    else near(e.y1 - e.y0, 1.92 * 1.3, 1e-6);
  }
});

test("flat faces and open shapes come out of the geometry, so all gear shares the solid and see-through programs", () => {
  const corners = (g, t) => [0, 1, 2].map((k) => new Vector3().fromBufferAttribute(g.getAttribute("position"), 3 * t + k));
  const faceNormal = (g, t) => {
    const [a, b, c] = corners(g, t);
    return b.sub(a).cross(c.sub(a)).normalize();
  };
  const normalAt = (g, i) => new Vector3().fromBufferAttribute(g.getAttribute("normal"), i);
  const flat = faceted(new SphereGeometry(1, 8, 6));
  for (let t = 0; t < flat.getAttribute("position").count / 3; t++) {
    const n = faceNormal(flat, t);
    if (!Number.isFinite(n.x)) continue; // the poles' collapsed triangles
    for (let k = 0; k < 3; k++) near(normalAt(flat, 3 * t + k).dot(n), 1, 1e-6);
  }
  const open = new CylinderGeometry(0.5, 0.5, 0.2, 12, 1, true);
  const both = twoSided(open);
  const n = open.index.count;
  assert.equal(both.getAttribute("position").count, 2 * n);
  assert.equal(both.parameters.openEnded, true);
  for (let t = 0; t < n / 3; t++) {
    // the inner copy comes first, wound the other way, its normals turned inward
    near(faceNormal(both, t).dot(faceNormal(both, t + n / 3)), -1, 1e-6);
    for (let k = 0; k < 3; k++) near(normalAt(both, 3 * t + k).dot(normalAt(both, n + 3 * t + [0, 2, 1][k])), -1, 1e-6);
  }
  // what three.js tells its programs apart by, among what these materials set
  const program = (m) => [m.type, m.flatShading, m.side, Boolean(m.map), m.vertexColors, m.transparent === false && m.blending === NormalBlending];
  const materialsOf = (o) => {
    const out = [];
    o.traverse((c) => c.isMesh && out.push(c.material));
    return out;
  };
  const all = [
    gearMaterial("#123456", { ds: true }),
    gearMaterial("#123456", { m: 0.9, r: 0.2 }),
    gearMaterial("#9fd4ff", { op: 0.16, r: 0.05, ds: true }),
    ...materialsOf(buildPickaxe("pick.pan")),
  ];
  // the canopy is painted on a canvas, which the test stands in for
  globalThis.OffscreenCanvas = class {
    getContext = () => recorder();
  };
  try {
    all.push(...materialsOf(buildGlider("glider.storm")));
  } finally {
    delete globalThis.OffscreenCanvas;
  }
  for (const m of all) assert.deepEqual(program(m), program(all[0]));
  assert.equal(all[0].side, FrontSide);
});
