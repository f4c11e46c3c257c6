import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { Matrix4, Vector3 } from "three";
import { baseSkins } from "../../ui/src/cosmetics/catalogue.js";
import { parseModel } from "../../ui/src/cosmetics/models.js";
import { regionBoxes } from "../../ui/src/cosmetics/outfit.js";
import { isSkinTone, luminance } from "../../ui/src/cosmetics/colour.js";
import { bones as skeleton } from "../../tools/modelgen/skeleton.mjs";
import { characterGlb } from "../../tools/modelgen/generate.mjs";
import { artDigest, versionFile, versionSource } from "../../tools/modelgen/art_version.mjs";

const dir = new URL("../../ui/models/", import.meta.url);

function glbOf(id) {
  const text = readFileSync(new URL(`${id}.txt`, dir), "utf8");
  assert.ok(/^[A-Za-z0-9+/]+=*\s*$/.test(text), `${id}: one line of base64`);
  return Buffer.from(text.trim(), "base64");
}

test("one model file per base skin", () => {
  const files = readdirSync(dir).filter((f) => f.endsWith(".txt")).map((f) => f.slice(0, -4)).sort();
  assert.deepEqual(files, baseSkins.map((b) => b.id).sort());
});

test("the committed files are what the generator writes", () => {
  for (const { id } of baseSkins) assert.ok(glbOf(id).equals(characterGlb(id)), `${id} is stale: run node tools/modelgen/generate.mjs`);
  // stored pictures of older art would otherwise show after an art change
  assert.equal(readFileSync(versionFile, "utf8"), versionSource(artDigest()), "the art version is stale: run node tools/modelgen/generate.mjs");
});

for (const { id } of baseSkins) {
  test(`model ${id}`, async () => {
    const glb = glbOf(id);
    assert.equal(glb.toString("ascii", 0, 4), "glTF");
    assert.equal(glb.readUInt32LE(4), 2);
    assert.equal(glb.readUInt32LE(8), glb.length);
    const gltf = await parseModel(glb.buffer.slice(glb.byteOffset, glb.byteOffset + glb.length));
    assert.ok(gltf.animations.some((c) => c.name === "idle" && c.duration > 0), "idle clip");

    const meshes = [];
    gltf.scene.traverse((o) => o.isSkinnedMesh && meshes.push(o));
    assert.ok(meshes.length >= 1 && meshes.length <= 2);
    const mesh = meshes[0];
    const names = mesh.skeleton.bones.map((b) => b.name);
    for (const b of skeleton) {
      const k = names.indexOf(b.name);
      assert.ok(k >= 0, `bone ${b.name}`);
      const bone = mesh.skeleton.bones[k];
      assert.equal(bone.parent?.isBone ? bone.parent.name : null, b.parent === "root" || b.parent === null ? (b.parent ? "root" : null) : b.parent, `${b.name} parent`);
      const bind = new Vector3().setFromMatrixPosition(new Matrix4().copy(mesh.skeleton.boneInverses[k]).invert());
      assert.ok(bind.distanceTo(new Vector3(...b.pos)) < 1e-6, `${b.name} bind position`);
      assert.ok(bone.quaternion.equals({ x: 0, y: 0, z: 0, w: 1 }) || Math.abs(bone.quaternion.w) > 1 - 1e-9, `${b.name} orientation`);
    }
    assert.equal(mesh.material.metalness, 0);
    assert.equal(mesh.material.roughness, 0.82);
    assert.equal(mesh.material.vertexColors, true);

    let skin = 0, hair = 0, minY = Infinity, maxY = -Infinity;
    for (const m of meshes) {
      const g = m.geometry;
      for (const a of ["position", "normal", "color", "skinIndex", "skinWeight"]) assert.ok(g.getAttribute(a), `${a}`);
      assert.equal(g.getAttribute("skinIndex").itemSize, 4);
      const c = g.getAttribute("color"), p = g.getAttribute("position"), w = g.getAttribute("skinWeight");
      for (let i = 0; i < c.count; i++) {
        const rgb = [c.getX(i), c.getY(i), c.getZ(i)];
        if (isSkinTone(...rgb)) skin++;
        if (luminance(...rgb) < 0.3 && p.getY(i) > 1.75) hair++;
        minY = Math.min(minY, p.getY(i));
        maxY = Math.max(maxY, p.getY(i));
        const sum = w.getX(i) + w.getY(i) + w.getZ(i) + w.getW(i);
        assert.ok(Math.abs(sum - 1) < 1e-4, `weights sum at ${i}`);
      }
    }
    assert.ok(skin > 500, `skin-tone vertices: ${skin}`);
    assert.ok(hair > 50, `dark hair vertices: ${hair}`);
    assert.ok(minY > -0.001 && minY < 0.02, `feet at ${minY}`);
    assert.ok(maxY >= 1.87 && maxY <= 1.98, `height ${maxY}`);

    const { H, T } = regionBoxes(mesh);
    assert.ok(H.w > 0.28 && H.w < 0.45, `head width ${H.w}`);
    assert.ok(H.h > 0.3 && H.h < 0.6, `head height ${H.h}`);
    assert.ok(H.y0 < 0 && H.y1 > 0.25, `head spans its bone ${H.y0}..${H.y1}`);
    assert.ok(T.w > 0.3 && T.w < 0.65, `chest width ${T.w}`);
    assert.ok(T.z0 < -0.08 && T.z1 > 0.08, `chest depth ${T.z0}..${T.z1}`);
  });
}
