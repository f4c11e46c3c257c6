// Writes a skinned character as a glTF 2.0 binary: one mesh of one or two
// primitives bound to the shared skeleton, plus animation clips.

import { bones } from "./skeleton.mjs";

const FLOAT = 5126, UBYTE = 5121, USHORT = 5123, UINT = 5125;

class Bin {
  constructor() {
    this.parts = [];
    this.length = 0;
    this.views = [];
    this.accessors = [];
  }

  view(typed, target) {
    const pad = (4 - (this.length % 4)) % 4;
    if (pad) this.push(new Uint8Array(pad));
    const view = { buffer: 0, byteOffset: this.length, byteLength: typed.byteLength };
    if (target) view.target = target;
    this.push(new Uint8Array(typed.buffer, typed.byteOffset, typed.byteLength));
    this.views.push(view);
    return this.views.length - 1;
  }

  push(bytes) {
    this.parts.push(bytes);
    this.length += bytes.byteLength;
  }

  accessor(typed, componentType, type, { target, normalized, minmax } = {}) {
    const size = { SCALAR: 1, VEC3: 3, VEC4: 4, MAT4: 16 }[type];
    const acc = { bufferView: this.view(typed, target), componentType, count: typed.length / size, type };
    if (normalized) acc.normalized = true;
    if (minmax) {
      acc.min = Array(size).fill(Infinity);
      acc.max = Array(size).fill(-Infinity);
      for (let i = 0; i < typed.length; i++) {
        const k = i % size;
        acc.min[k] = Math.min(acc.min[k], typed[i]);
        acc.max[k] = Math.max(acc.max[k], typed[i]);
      }
    }
    this.accessors.push(acc);
    return this.accessors.length - 1;
  }
}

function primitive(bin, p, material) {
  const count = p.pos.length / 3;
  const indices = count < 65536 ? new Uint16Array(p.idx) : new Uint32Array(p.idx);
  return {
    attributes: {
      POSITION: bin.accessor(new Float32Array(p.pos), FLOAT, "VEC3", { target: 34962, minmax: true }),
      NORMAL: bin.accessor(new Float32Array(p.nrm), FLOAT, "VEC3", { target: 34962 }),
      COLOR_0: bin.accessor(new Float32Array(p.col), FLOAT, "VEC3", { target: 34962 }),
      JOINTS_0: bin.accessor(new Uint8Array(p.jnt), UBYTE, "VEC4", { target: 34962 }),
      WEIGHTS_0: bin.accessor(new Float32Array(p.wgt), FLOAT, "VEC4", { target: 34962 }),
    },
    indices: bin.accessor(indices, count < 65536 ? USHORT : UINT, "SCALAR", { target: 34963 }),
    material,
  };
}

// clips: [{ name, duration, tracks: [{ bone, path: "rotation"|"translation", times, values }] }]
function animations(bin, clips, boneNode) {
  return clips.map((clip) => {
    const samplers = [], channels = [];
    for (const t of clip.tracks) {
      const input = bin.accessor(new Float32Array(t.times), FLOAT, "SCALAR", { minmax: true });
      const output = bin.accessor(new Float32Array(t.values), FLOAT, t.path === "rotation" ? "VEC4" : "VEC3");
      samplers.push({ input, output, interpolation: "LINEAR" });
      channels.push({ sampler: samplers.length - 1, target: { node: boneNode(t.bone), path: t.path } });
    }
    return { name: clip.name, samplers, channels };
  });
}

export function writeGlb({ name, mesh, clips }) {
  const bin = new Bin();
  const materials = [
    { name: "body", pbrMetallicRoughness: { baseColorFactor: [1, 1, 1, 1], metallicFactor: 0, roughnessFactor: 0.82 } },
    { name: "metal", pbrMetallicRoughness: { baseColorFactor: [1, 1, 1, 1], metallicFactor: 0.85, roughnessFactor: 0.28 } },
  ];
  const primitives = mesh.prims.map((p, i) => (p.pos.length ? primitive(bin, p, i) : null)).filter(Boolean);
  // Nodes: 0 is the character, 1 the mesh, bones follow in skeleton order.
  const firstBone = 2;
  const boneNode = (n) => firstBone + bones.findIndex((b) => b.name === n);
  const nodes = [
    { name, children: [1, firstBone] },
    { name: `${name}_body`, mesh: 0, skin: 0 },
    ...bones.map((b) => {
      const parent = b.parent ? bones.find((q) => q.name === b.parent).pos : [0, 0, 0];
      const node = { name: b.name, translation: b.pos.map((v, k) => +(v - parent[k]).toFixed(6)) };
      const kids = bones.map((c, j) => (c.parent === b.name ? firstBone + j : -1)).filter((j) => j >= 0);
      if (kids.length) node.children = kids;
      return node;
    }),
  ];
  const ibm = new Float32Array(bones.length * 16);
  bones.forEach((b, i) => {
    const m = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -b.pos[0], -b.pos[1], -b.pos[2], 1];
    ibm.set(m, i * 16);
  });
  const skin = { inverseBindMatrices: bin.accessor(ibm, FLOAT, "MAT4"), joints: bones.map((_, i) => firstBone + i), skeleton: firstBone };
  const gltf = {
    asset: { version: "2.0", generator: "zavu modelgen" },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes,
    meshes: [{ name: `${name}_body`, primitives }],
    materials: materials.slice(0, Math.max(...primitives.map((p) => p.material)) + 1),
    skins: [skin],
    animations: animations(bin, clips, boneNode),
    accessors: bin.accessors,
    bufferViews: bin.views,
    buffers: [{ byteLength: 0 }],
  };
  const pad = (4 - (bin.length % 4)) % 4;
  if (pad) bin.push(new Uint8Array(pad));
  gltf.buffers[0].byteLength = bin.length;
  let json = Buffer.from(JSON.stringify(gltf));
  json = Buffer.concat([json, Buffer.alloc((4 - (json.length % 4)) % 4, 0x20)]);
  const body = Buffer.concat(bin.parts.map((p) => Buffer.from(p.buffer, p.byteOffset, p.byteLength)));
  const header = Buffer.alloc(12);
  header.write("glTF", 0, "ascii");
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(12 + 8 + json.length + 8 + body.length, 8);
  const chunk = (len, type) => {
    const h = Buffer.alloc(8);
    h.writeUInt32LE(len, 0);
    h.write(type, 4, "ascii");
    return h;
  };
  return Buffer.concat([header, chunk(json.length, "JSON"), json, chunk(body.length, "BIN\0"), body]);
}
