// What lets one front-faced, smooth-shaded, mapped shader program draw all
// gear, tools and canopies, solid or see-through: flat faces and inner sides
// made in the geometry, a plain white map for what has no picture of its own.
// Each new program costs a noticeable wait in software WebGL.

import { BufferAttribute, BufferGeometry, DataTexture, MeshStandardMaterial, NoBlending } from "three";

export const plainMap = new DataTexture(new Uint8Array([255, 255, 255, 255]), 1, 1);
plainMap.needsUpdate = true;

// A solid surface. three.js draws solids without blending anyway; asking for
// that outright gives them the see-through surfaces' program (their alpha is 1).
export function solidMaterial(params) {
  return new MeshStandardMaterial({ map: plainMap, ...params, blending: NoBlending });
}

// A copy with its own corners per triangle; it keeps the sizes it was made with.
function separate(geometry) {
  const g = geometry.index ? geometry.toNonIndexed() : geometry.clone();
  g.parameters = geometry.parameters;
  return g;
}

// Each triangle with its own corners, so that its normals are its face's.
export function faceted(geometry) {
  const g = separate(geometry);
  g.deleteAttribute("normal");
  g.computeVertexNormals();
  return g;
}

// Both sides of an open shape: the shape turned inside out, then the shape.
// The inner side comes first, so that a see-through shape still blends its far
// side before its near one.
export function twoSided(geometry) {
  const front = separate(geometry);
  if (!front.getAttribute("normal")) front.computeVertexNormals();
  const out = new BufferGeometry();
  const n = front.getAttribute("position").count;
  for (const [name, attr] of Object.entries(front.attributes)) {
    const size = attr.itemSize;
    const data = new attr.array.constructor(2 * n * size);
    for (let i = 0; i < n; i++) {
      // the inner copy winds each triangle the other way round
      const corner = i - (i % 3) + [0, 2, 1][i % 3];
      for (let k = 0; k < size; k++) {
        const v = attr.array[corner * size + k];
        data[i * size + k] = name === "normal" ? -v : v;
      }
    }
    data.set(attr.array.subarray(0, n * size), n * size);
    out.setAttribute(name, new BufferAttribute(data, size, attr.normalized));
  }
  out.parameters = geometry.parameters;
  return out;
}
