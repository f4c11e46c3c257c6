// The home page's key art with three.js: two players on a hilltop at sunset,
// one with a pickaxe, a third gliding down, the island below with its woods
// and glowing loot, the battle bus under its balloon and the purple
// storm wall closing in from the sea. The players are the launcher's own
// character models, posed bone by bone. Deterministic: one seeded random.
// The page crops the picture to a wide band and darkens its right side for
// the text, so the players stand in the left part, between 15% and 70% down.
import * as THREE from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";

// Where the players stand.
const SPOT = new THREE.Vector3(2, 0, 4);

// Places in the picture (x and y from -1 to 1, y up): the feet of the players and
// the chest, the glider's harness and the bus. The page darkens the right and the
// bottom of the picture for its text, so all of them keep to the left half.
const LAYOUT = {
  lead: [-0.42, -0.8],
  buddy: [-0.7, -0.5],
  chest: [-0.2, -0.56],
  glider: [-0.22, 0.22],
  bus: [-0.04, 0.24],
};

let seed = 20240611;
const rand = () => {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 4294967296;
};
const pick = (list) => list[Math.floor(rand() * list.length)];

const std = (color, extra = {}) => new THREE.MeshStandardMaterial({ color, roughness: 0.75, flatShading: true, ...extra });

function ground(x, z) {
  // rolling island with a falloff into the sea
  const d = Math.hypot(x + 10, z + 60) / 230;
  const island = Math.max(0, 1 - d * d) * 16 - 4;
  const roll = Math.sin(x * 0.045) * Math.cos(z * 0.05) * 4 + Math.sin(x * 0.11 + z * 0.07) * 1.6;
  const far = 26 * Math.exp(-((x + 120) ** 2 + (z + 170) ** 2) / 2600);
  return island + roll * Math.min(1, Math.max(0, island / 6)) + far;
}

const TOP = ground(SPOT.x, SPOT.z) + 34;

function height(x, z) {
  // a flat ridge top under the players, gentle behind them and with a steep
  // drop in front, so the camera looks over its edge down onto the island
  const dz = z - SPOT.z;
  const front = dz > -2.2 ? Math.exp(-(Math.max(dz, 0) ** 2) / 1500) : Math.exp(-((dz + 2.2) ** 2) / 14);
  const w = Math.exp(-(Math.max(0, Math.abs(x - SPOT.x + 2) - 8) ** 2) / 60) * front;
  const base = ground(x, z);
  const bumps = Math.sin(x * 0.7) * Math.cos(z * 0.6) * 0.12;
  return base + w * (TOP - base + bumps);
}

// The sunlit side of every player, in view space; set once the camera is placed.
const rimDir = { value: new THREE.Vector3(-1, 0, 0) };

// A bright fresnel edge on the side facing the sun: the low sun behind the
// players would otherwise leave only flat silhouettes.
function rimmed(mat, color, strength = 1) {
  mat.onBeforeCompile = (sh) => {
    sh.uniforms.rimDir = rimDir;
    sh.uniforms.rimColor = { value: new THREE.Color(color).multiplyScalar(strength) };
    sh.fragmentShader = sh.fragmentShader
      .replace("#include <common>", "#include <common>\nuniform vec3 rimDir;\nuniform vec3 rimColor;")
      .replace(
        "#include <opaque_fragment>",
        `{
          vec3 v = normalize(vViewPosition);
          float f = pow(1.0 - saturate(dot(normal, v)), 3.0);
          float side = smoothstep(0.0, 0.8, dot(normalize(normal.xy + 1e-4), rimDir.xy));
          outgoingLight += rimColor * f * (0.12 + side * 1.6);
        }
        #include <opaque_fragment>`,
      );
  };
  mat.customProgramCacheKey = () => "rim" + color + strength;
  return mat;
}

function terrain() {
  const geo = new THREE.PlaneGeometry(2, 2, 300, 300);
  geo.rotateX(-Math.PI / 2);
  const pos = geo.attributes.position;
  const colors = [];
  const c = new THREE.Color();
  // cells grow from a few centimetres at the players to metres at the coast
  const warp = (u) => Math.sign(u) * Math.abs(u) ** 1.8 * 380;
  for (let i = 0; i < pos.count; i++) {
    const x = SPOT.x + warp(pos.getX(i));
    const z = SPOT.z + warp(pos.getZ(i));
    pos.setX(i, x);
    pos.setZ(i, z);
    const y = height(x, z);
    pos.setY(i, y);
    // patches of lighter and darker grass
    const n = rand() * 0.04 + (Math.sin(x * 0.9 + Math.sin(z * 0.7) * 2) * Math.cos(z * 1.1 - x * 0.3)) * 0.05;
    if (y < 0.6) c.setRGB(0.8 + n, 0.66 + n, 0.45);
    else if (y < 14) c.setRGB(0.2 + n, 0.45 + n, 0.16);
    else if (y < 60) c.setRGB(0.3 + n, 0.52 + n, 0.16);
    else c.setRGB(0.48 + n, 0.45 + n, 0.42 + n);
    colors.push(c.r, c.g, c.b);
  }
  geo.computeVertexNormals();
  // bare rock on the cliffs
  const nrm = geo.attributes.normal;
  for (let i = 0; i < pos.count; i++) {
    const k = Math.min(1, Math.max(0, (0.75 - nrm.getY(i)) / 0.25));
    if (pos.getY(i) > 1 && k > 0) {
      colors[i * 3] += (0.42 - colors[i * 3]) * k;
      colors[i * 3 + 1] += (0.36 - colors[i * 3 + 1]) * k;
      colors[i * 3 + 2] += (0.34 - colors[i * 3 + 2]) * k;
    }
  }
  geo.setAttribute("color", new THREE.Float32BufferAttribute(colors, 3));
  const mesh = new THREE.Mesh(geo, std(0xffffff, { vertexColors: true, roughness: 0.95 }));
  mesh.receiveShadow = true;
  return mesh;
}

// Rocks along the edge and grass on the ridge, so the ground near the camera
// has detail.
function hilltop(camera) {
  const g = new THREE.Group();
  const rock = rimmed(std(0xa08a78, { roughness: 0.9 }), 0xffb070, 0.8);
  for (let i = 0; i < 14; i++) {
    const x = SPOT.x - 14 + rand() * 26;
    const z = SPOT.z - 0.6 - rand() * 1.6;
    const m = new THREE.Mesh(new THREE.DodecahedronGeometry(0.2 + rand() * 0.35, 0), rock);
    m.position.set(x, height(x, z) + 0.05, z);
    m.rotation.set(rand() * 3, rand() * 3, rand() * 3);
    m.scale.set(1, 0.5 + rand() * 0.4, 1);
    m.castShadow = m.receiveShadow = true;
    g.add(m);
  }
  const leaf = [0x3f7f2a, 0x4d8f30, 0x5a9a34].map((c) => rimmed(std(c, { roughness: 1 }), 0xffb070, 0.8));
  for (let i = 0; i < 18; i++) {
    const x = SPOT.x - 12 + rand() * 22;
    const z = SPOT.z - 0.4 + rand() * 9;
    if (Math.hypot(x - camera.position.x, z - camera.position.z) < 3) continue;
    const b = new THREE.Mesh(new THREE.IcosahedronGeometry(0.25 + rand() * 0.35, 0), pick(leaf));
    b.position.set(x, height(x, z) + 0.1, z);
    b.scale.set(1.3, 0.7, 1.1);
    b.castShadow = b.receiveShadow = true;
    g.add(b);
  }
  return g;
}

function sea() {
  const mesh = new THREE.Mesh(
    new THREE.PlaneGeometry(4000, 4000),
    new THREE.MeshStandardMaterial({ color: 0x1b5f9e, roughness: 0.18, metalness: 0.35 }),
  );
  mesh.rotation.x = -Math.PI / 2;
  mesh.position.y = -0.2;
  return mesh;
}

function tree(x, z) {
  const g = new THREE.Group();
  const y = height(x, z);
  const trunk = new THREE.Mesh(new THREE.CylinderGeometry(0.35, 0.5, 3, 6), std(0x6b4326));
  trunk.position.y = 1.5;
  g.add(trunk);
  const green = pick([0x2f7d32, 0x3c8f3a, 0x26662a, 0x4f9e3c]);
  if (rand() < 0.6) {
    for (let k = 0; k < 3; k++) {
      const cone = new THREE.Mesh(new THREE.ConeGeometry(2.6 - k * 0.6, 3.2, 7), std(green));
      cone.position.y = 3 + k * 1.7;
      g.add(cone);
    }
  } else {
    const crown = new THREE.Mesh(new THREE.IcosahedronGeometry(2.6, 0), std(green));
    crown.position.y = 4.4;
    g.add(crown);
  }
  const s = 0.8 + rand() * 0.7;
  g.scale.setScalar(s);
  g.position.set(x, y - 0.2, z);
  g.traverse((o) => (o.castShadow = o.receiveShadow = true));
  return g;
}

function house(x, z, rot) {
  const g = new THREE.Group();
  const w = 7 + rand() * 5;
  const d = 6 + rand() * 4;
  const h = 4 + rand() * 5;
  const wall = new THREE.Mesh(new THREE.BoxGeometry(w, h, d), std(pick([0xe8dcc4, 0xc9d6e8, 0xf0c9a0, 0xd8e8c0])));
  wall.position.y = h / 2;
  g.add(wall);
  const roof = new THREE.Mesh(new THREE.ConeGeometry(Math.hypot(w, d) / 2 + 0.6, 3.5, 4), std(pick([0xb23a2e, 0x8a3b7a, 0x2d5fa8, 0xc4661f])));
  roof.position.y = h + 1.75;
  roof.rotation.y = Math.PI / 4;
  roof.scale.set((w / Math.hypot(w, d)) * 1.4, 1, (d / Math.hypot(w, d)) * 1.4);
  g.add(roof);
  for (let k = -1; k <= 1; k += 2) {
    const win = new THREE.Mesh(new THREE.BoxGeometry(1.4, 1.4, 0.2), std(0xffe9a8, { emissive: 0xffb347, emissiveIntensity: 1.2 }));
    win.position.set(k * w * 0.25, h * 0.6, d / 2 + 0.05);
    g.add(win);
  }
  g.position.set(x, height(x, z) - 0.3, z);
  g.rotation.y = rot;
  g.traverse((o) => (o.castShadow = o.receiveShadow = true));
  return g;
}

function plankTexture() {
  const c = document.createElement("canvas");
  c.width = c.height = 128;
  const g = c.getContext("2d");
  g.fillStyle = "#b9874f";
  g.fillRect(0, 0, 128, 128);
  for (let i = 0; i < 8; i++) {
    g.fillStyle = i % 2 ? "#a87440" : "#c4935a";
    g.fillRect(0, i * 16 + 1, 128, 14);
  }
  g.strokeStyle = "#6b4326";
  g.lineWidth = 6;
  g.strokeRect(3, 3, 122, 122);
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.SRGBColorSpace;
  return t;
}

// The wooden walls and ramps players build in a fight.
function builds(x, z, rot = 0.5) {
  const g = new THREE.Group();
  const mat = std(0xffffff, { map: plankTexture(), flatShading: false });
  const piece = (w, h, px, py, pz, rx, ry) => {
    const m = new THREE.Mesh(new THREE.BoxGeometry(w, h, 0.35), mat);
    m.position.set(px, py, pz);
    m.rotation.set(rx, ry, 0);
    m.castShadow = m.receiveShadow = true;
    g.add(m);
  };
  const s = 4;
  for (let i = 0; i < 3; i++) piece(s, s * 1.41, 0, s * 0.5 + i * s, i * s + s * 0.5, -Math.PI / 4, 0);
  piece(s, s, -s / 2, s / 2, 0, 0, Math.PI / 2);
  piece(s, s, s / 2, s / 2, 0, 0, Math.PI / 2);
  piece(s, s, -s / 2, s * 1.5 + s, s * 2, 0, Math.PI / 2);
  piece(s, s, 0, s * 3.5, s * 3, 0, 0);
  piece(s, s, -s, s * 0.5, -s / 2, 0, 0);
  g.position.set(x, height(x, z) - 0.2, z);
  g.rotation.y = rot;
  return g;
}

function bus() {
  const g = new THREE.Group();
  const body = new THREE.Mesh(new THREE.BoxGeometry(14, 5, 5), std(0x2f7fe0, { metalness: 0.3, roughness: 0.4 }));
  g.add(body);
  const stripe = new THREE.Mesh(new THREE.BoxGeometry(14.1, 1.1, 5.1), std(0xffc933));
  stripe.position.y = -1.3;
  g.add(stripe);
  for (let i = -5; i <= 5; i += 2.5) {
    for (const side of [-1, 1]) {
      const w = new THREE.Mesh(new THREE.BoxGeometry(1.8, 1.6, 0.2), std(0xbfe6ff, { emissive: 0x4aa3ff, emissiveIntensity: 0.6 }));
      w.position.set(i, 0.9, side * 2.55);
      g.add(w);
    }
  }
  for (const [px, pz] of [[-5, -2.5], [5, -2.5], [-5, 2.5], [5, 2.5]]) {
    const wheel = new THREE.Mesh(new THREE.CylinderGeometry(1.1, 1.1, 0.8, 12), std(0x222222));
    wheel.rotation.x = Math.PI / 2;
    wheel.position.set(px, -2.6, pz);
    g.add(wheel);
  }
  const balloon = new THREE.Mesh(new THREE.SphereGeometry(8, 32, 24), rimmed(std(0xff5a5f, { flatShading: false, roughness: 0.5, emissive: 0xff5a5f, emissiveIntensity: 0.25 }), 0xffb070, 0.8));
  balloon.scale.set(1, 1.15, 1);
  balloon.position.y = 16;
  g.add(balloon);
  const band = new THREE.Mesh(new THREE.TorusGeometry(8.05, 0.5, 8, 32), std(0xffc933));
  band.rotation.x = Math.PI / 2;
  band.position.y = 16;
  g.add(band);
  const ropeMat = new THREE.LineBasicMaterial({ color: 0x3a2a1a });
  for (const [px, pz] of [[-6, -2], [6, -2], [-6, 2], [6, 2]]) {
    const geo = new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(px, 2.5, pz), new THREE.Vector3(px * 0.6, 9, pz * 2)]);
    g.add(new THREE.Line(geo, ropeMat));
  }
  g.traverse((o) => (o.castShadow = true));
  return g;
}

// A ram-air canopy of cells along an arc, in two alternating colours.
function canopy(colors, span = 5.2) {
  const g = new THREE.Group();
  const cells = 9;
  const R = span * 0.62;
  const mats = colors.map((c) => rimmed(std(c, { flatShading: false, roughness: 0.6, side: THREE.DoubleSide, emissive: c, emissiveIntensity: 0.22 }), 0xffc890, 0.35));
  const anchors = [];
  for (let i = 0; i < cells; i++) {
    const a = ((i + 0.5) / cells - 0.5) * 1.9;
    const cell = new THREE.Mesh(new THREE.BoxGeometry((R * 1.9) / cells + 0.04, 0.32, 1.9), mats[i % mats.length]);
    cell.position.set(Math.sin(a) * R, Math.cos(a) * R - R, 0);
    cell.rotation.z = -a;
    cell.castShadow = true;
    g.add(cell);
    if (i % 2 === 0) anchors.push(new THREE.Vector3(Math.sin(a) * (R - 0.16), Math.cos(a) * (R - 0.16) - R, 0));
  }
  return { group: g, anchors };
}

// The pickaxe: dark grip with wraps, a curved steel head with a glowing edge.
function pickaxe() {
  const g = new THREE.Group();
  const steel = rimmed(std(0xd8e2ee, { metalness: 0.85, roughness: 0.28, flatShading: false }), 0xffd0a0, 1.2);
  const glow = new THREE.MeshStandardMaterial({ color: 0x7fe7ff, emissive: 0x3fd0ff, emissiveIntensity: 2.2 });
  const grip = rimmed(std(0x2b2238, { flatShading: false }), 0xffb070, 0.8);
  const wrap = std(0xffc933, { flatShading: false, emissive: 0x6a4a00, emissiveIntensity: 0.3 });
  const handle = new THREE.Mesh(new THREE.CylinderGeometry(0.026, 0.032, 1.15, 12), grip);
  handle.position.y = 0.42;
  g.add(handle);
  for (const y of [-0.05, 0.02, 0.09, 0.78]) {
    const ring = new THREE.Mesh(new THREE.CylinderGeometry(0.036, 0.036, 0.035, 12), wrap);
    ring.position.y = y;
    g.add(ring);
  }
  // head: a flattened torus arc centred on the top of the handle
  const arc = 1.5;
  const head = new THREE.Mesh(new THREE.TorusGeometry(0.42, 0.045, 8, 24, arc), steel);
  head.rotation.z = Math.PI / 2 - arc / 2;
  head.position.y = 0.98 - 0.42;
  head.scale.set(1, 1, 0.7);
  g.add(head);
  const edge = new THREE.Mesh(new THREE.TorusGeometry(0.465, 0.012, 6, 24, arc * 0.96), glow);
  edge.rotation.z = Math.PI / 2 - (arc * 0.96) / 2;
  edge.position.y = 0.98 - 0.42;
  g.add(edge);
  for (const s of [-1, 1]) {
    const a = Math.PI / 2 + s * (arc / 2);
    const tip = new THREE.Mesh(new THREE.ConeGeometry(0.05, 0.2, 10), steel);
    tip.position.set(Math.cos(a) * 0.42, 0.98 - 0.42 + Math.sin(a) * 0.42, 0);
    tip.rotation.z = a + (s > 0 ? 0 : Math.PI);
    g.add(tip);
  }
  const collar = new THREE.Mesh(new THREE.BoxGeometry(0.11, 0.13, 0.09), std(0x3a3046, { metalness: 0.6, roughness: 0.4 }));
  collar.position.y = 0.98;
  g.add(collar);
  g.traverse((o) => (o.castShadow = true));
  return g;
}

// The storm wall: an arc of translucent purple light with streaks, closing in
// over the sea on the right, its ends fading out.
function storm(camera, fwd, right) {
  const flat = (v) => new THREE.Vector3(v.x, 0, v.z);
  const eye = flat(camera.position).addScaledVector(flat(fwd), 160).addScaledVector(flat(right), -260);
  const wall = flat(camera.position).addScaledVector(flat(fwd), 420).addScaledVector(flat(right), 170);
  const radius = wall.distanceTo(eye);
  const at = Math.atan2(wall.x - eye.x, wall.z - eye.z);
  const mat = new THREE.ShaderMaterial({
    transparent: true,
    depthWrite: false,
    side: THREE.DoubleSide,
    vertexShader: "varying vec2 vUv; void main(){ vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position,1.0); }",
    fragmentShader: `varying vec2 vUv;
      void main(){
        float ends = smoothstep(0.0, 0.35, vUv.x) * (1.0 - smoothstep(0.8, 1.0, vUv.x));
        float fade = smoothstep(0.0, 0.03, vUv.y) * (1.0 - smoothstep(0.2, 1.0, vUv.y)) * ends;
        // soft, uneven streaks: a single fast sine reads as stripes
        float streak = 0.5 + 0.25 * sin(vUv.x * 140.0 + sin(vUv.x * 37.0) * 3.0 + vUv.y * 6.0) + 0.25 * sin(vUv.x * 57.0 - vUv.y * 4.0);
        float edge = 1.0 - smoothstep(0.0, 0.25, vUv.y);
        vec3 col = mix(vec3(0.38, 0.1, 0.8), vec3(0.8, 0.42, 1.0), streak * 0.5 + edge * 0.5);
        gl_FragColor = vec4(col * (0.8 + 0.5 * streak + edge * 0.6), fade * (0.4 + 0.18 * streak + edge * 0.3));
      }`,
  });
  const span = 1.1;
  const mesh = new THREE.Mesh(new THREE.CylinderGeometry(radius, radius, 180, 160, 1, true, at - span * 0.6, span), mat);
  mesh.position.set(eye.x, 88, eye.z);
  return mesh;
}

// Sunset sky with streaky clouds lit from the sun's side.
function sky(sunDir) {
  const mat = new THREE.ShaderMaterial({
    side: THREE.BackSide,
    depthWrite: false,
    uniforms: { sun: { value: sunDir } },
    vertexShader: "varying vec3 vDir; void main(){ vDir = normalize(position); gl_Position = projectionMatrix * modelViewMatrix * vec4(position,1.0); }",
    fragmentShader: `uniform vec3 sun; varying vec3 vDir;
      float hash(vec2 p){ return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
      float noise(vec2 p){
        vec2 i = floor(p), f = fract(p); f = f * f * (3.0 - 2.0 * f);
        return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
      }
      float fbm(vec2 p){ float v = 0.0, a = 0.5; for (int i = 0; i < 6; i++){ v += a * noise(p); p = p * 2.03 + 7.1; a *= 0.5; } return v; }
      void main(){
        vec3 d = normalize(vDir);
        float h = clamp(d.y, -0.1, 1.0);
        float s = max(dot(d, sun), 0.0);
        vec3 horizon = vec3(1.0, 0.62, 0.34);
        vec3 mid = vec3(0.86, 0.32, 0.46);
        vec3 top = vec3(0.13, 0.07, 0.3);
        vec3 col = mix(horizon, mid, smoothstep(0.0, 0.2, h));
        col = mix(col, top, smoothstep(0.14, 0.55, h));
        col = mix(col, col * vec3(0.75, 0.7, 1.05), smoothstep(0.3, -0.6, dot(d.xz, normalize(sun.xz))) * 0.6);
        // streaky clouds on a flat layer
        vec2 uv = d.xz / (max(d.y, 0.0) + 0.06);
        float n = fbm(uv * vec2(0.55, 2.2) + vec2(3.0, 1.0));
        float cov = smoothstep(0.5, 0.78, n) * smoothstep(0.0, 0.08, h) * (1.0 - smoothstep(0.35, 0.7, h));
        vec3 dark = vec3(0.42, 0.18, 0.42);
        vec3 lit = vec3(1.0, 0.7, 0.45);
        vec3 cl = mix(dark, lit, pow(s, 5.0) * 0.9 + smoothstep(0.62, 0.9, n) * 0.25);
        col = mix(col, cl, cov * 0.85);
        col += vec3(1.0, 0.85, 0.6) * smoothstep(0.99985, 0.99992, s) * 4.0 + vec3(1.0, 0.7, 0.4) * pow(s, 200.0) * 0.8 + vec3(1.0, 0.5, 0.3) * pow(s, 8.0) * 0.3;
        gl_FragColor = vec4(col, 1.0);
      }`,
  });
  return new THREE.Mesh(new THREE.SphereGeometry(1800, 48, 24), mat);
}

// Columns of light over dropped loot, in rarity colours.
function lootBeam(x, z, color, tall = 36, radius = 0.6) {
  const mat = new THREE.ShaderMaterial({
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    uniforms: { color: { value: new THREE.Color(color) } },
    vertexShader: "varying vec2 vUv; void main(){ vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position,1.0); }",
    fragmentShader: `uniform vec3 color; varying vec2 vUv;
      void main(){ float a = pow(1.0 - vUv.y, 2.5) * 0.7; gl_FragColor = vec4(color * a, 1.0); }`,
  });
  const g = new THREE.Group();
  const beam = new THREE.Mesh(new THREE.CylinderGeometry(radius * 0.6, radius, tall, 16, 1, true), mat);
  beam.position.y = tall / 2;
  g.add(beam);
  const box = new THREE.Mesh(new THREE.BoxGeometry(1.4, 1, 1), std(0x6b4326, { emissive: color, emissiveIntensity: 0.5 }));
  box.position.y = 0.5;
  g.add(box);
  g.position.set(x, height(x, z), z);
  return g;
}

// A treasure chest: wood with gold bands, the lid ajar and light pouring out.
function lootChest() {
  const g = new THREE.Group();
  const wood = rimmed(std(0x8a4f25, { roughness: 0.8 }), 0xffb070, 1.2);
  const gold = rimmed(std(0xffc933, { metalness: 0.9, roughness: 0.3, emissive: 0x6a4a00, emissiveIntensity: 0.4 }), 0xffe0a0, 1.4);
  const box = new THREE.Mesh(new THREE.BoxGeometry(0.8, 0.45, 0.5), wood);
  box.position.y = 0.225;
  g.add(box);
  for (const x of [-0.3, 0.3]) {
    const band = new THREE.Mesh(new THREE.BoxGeometry(0.07, 0.47, 0.52), gold);
    band.position.set(x, 0.225, 0);
    g.add(band);
  }
  const lid = new THREE.Group();
  const top = new THREE.Mesh(new THREE.CylinderGeometry(0.25, 0.25, 0.8, 12, 1, false, 0, Math.PI), wood);
  top.rotation.z = Math.PI / 2;
  lid.add(top);
  lid.position.set(0, 0.45, -0.25);
  lid.rotation.x = -0.7;
  top.position.z = 0.25;
  g.add(lid);
  const light = new THREE.Mesh(new THREE.BoxGeometry(0.72, 0.04, 0.42), new THREE.MeshBasicMaterial({ color: 0xffd070 }));
  light.position.y = 0.45;
  g.add(light);
  const lamp = new THREE.PointLight(0xffc060, 3, 4, 1.5);
  lamp.position.y = 0.8;
  g.add(lamp);
  g.traverse((o) => (o.castShadow = true));
  return g;
}

// A 64 px canvas holding a round gradient with the given [offset, colour] stops.
function radialCanvas(stops) {
  const c = document.createElement("canvas");
  c.width = c.height = 64;
  const x = c.getContext("2d");
  const grd = x.createRadialGradient(32, 32, 0, 32, 32, 32);
  for (const [at, colour] of stops) grd.addColorStop(at, colour);
  x.fillStyle = grd;
  x.fillRect(0, 0, 64, 64);
  return c;
}

// Sparks of light floating in the air near the players.
function sparks(center, count, spread) {
  const g = new THREE.Group();
  const tex = new THREE.CanvasTexture(radialCanvas([[0, "rgba(255,255,255,1)"], [0.25, "rgba(255,220,150,0.6)"], [1, "rgba(255,160,80,0)"]]));
  for (let i = 0; i < count; i++) {
    const m = new THREE.Sprite(new THREE.SpriteMaterial({ map: tex, color: pick([0xffd27a, 0xffb060, 0xb98cff, 0x9fe6ff]), blending: THREE.AdditiveBlending, depthWrite: false, transparent: true }));
    m.position.set(center.x + (rand() - 0.5) * spread.x, center.y + (rand() - 0.5) * spread.y, center.z + (rand() - 0.5) * spread.z);
    m.scale.setScalar(0.02 + rand() * 0.06);
    g.add(m);
  }
  return g;
}

function decode(b64) {
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes.buffer;
}

async function character(b64, rimColor) {
  const gltf = await new Promise((res, rej) => new GLTFLoader().parse(decode(b64), "", res, rej));
  const root = gltf.scene;
  root.traverse((o) => {
    if (!o.isMesh) return;
    o.castShadow = o.receiveShadow = true;
    o.frustumCulled = false;
    o.material = rimmed(o.material.clone(), rimColor, 2.2);
  });
  return root;
}

// A soft dark patch under a player: the low sun throws its shadow far away,
// and the feet need something to stand on.
function footShadow(at, size) {
  const c = radialCanvas([[0, "rgba(20,10,30,0.75)"], [1, "rgba(20,10,30,0)"]]);
  const m = new THREE.Mesh(new THREE.PlaneGeometry(size, size * 0.7), new THREE.MeshBasicMaterial({ map: new THREE.CanvasTexture(c), transparent: true, depthWrite: false }));
  m.rotation.x = -Math.PI / 2;
  m.position.set(at.x, height(at.x, at.z) + 0.03, at.z);
  return m;
}

// Bone rotations in radians; the bind pose is the rest (arms down).
function pose(root, angles) {
  for (const [name, [x, y, z]] of Object.entries(angles)) {
    const b = root.getObjectByName(name);
    if (b) b.rotation.set(x, y, z, "YXZ");
  }
  root.updateMatrixWorld(true);
}

export async function buildScene(chars, camera) {
  const scene = new THREE.Scene();
  const groundY = height(SPOT.x, SPOT.z);
  const focus = new THREE.Vector3(SPOT.x, groundY, SPOT.z);

  // camera low behind the hilltop, looking out over the island
  camera.position.set(focus.x + 2.6, focus.y + 1.55, focus.z + 6.4);
  camera.lookAt(focus.x - 3.5, focus.y - 1.6, focus.z - 20);
  camera.updateMatrixWorld(true);
  const fwd = camera.getWorldDirection(new THREE.Vector3());
  const right = new THREE.Vector3().crossVectors(fwd, camera.up).normalize();
  const onGround = (dist, side) => {
    const p = camera.position.clone().addScaledVector(fwd, dist).addScaledVector(right, side);
    p.y = height(p.x, p.z);
    return p;
  };
  // The point dist away along the ray through a place of the picture (x, y from
  // -1 to 1, y up), and the ground where that ray meets it.
  const atScreen = (x, y, dist) => new THREE.Vector3(x, y, 0.5).unproject(camera).sub(camera.position).normalize().multiplyScalar(dist).add(camera.position);
  const groundAtScreen = (x, y) => {
    const ray = new THREE.Vector3(x, y, 0.5).unproject(camera).sub(camera.position).normalize();
    const p = camera.position.clone();
    for (let t = 0; t < 400; t += 0.02) {
      p.copy(camera.position).addScaledVector(ray, t);
      if (p.y <= height(p.x, p.z)) break;
    }
    p.y = height(p.x, p.z);
    return p;
  };
  // the sun low behind the players, a third across the picture
  const sunDir = new THREE.Vector3(-0.3, 0.16, 0.5).unproject(camera).sub(camera.position).normalize();
  const rimView = sunDir.clone().transformDirection(camera.matrixWorldInverse);
  rimDir.value.set(rimView.x, rimView.y, 0).normalize();

  scene.fog = new THREE.FogExp2(0xe0907e, 0.0024);
  const skyDome = sky(sunDir);
  skyDome.position.copy(camera.position);
  scene.add(skyDome);
  scene.add(sea());
  scene.add(terrain());
  scene.add(hilltop(camera));
  scene.add(storm(camera, fwd, right));

  const sun = new THREE.DirectionalLight(0xffc890, 3.4);
  sun.position.copy(focus).addScaledVector(sunDir, 300);
  sun.target.position.copy(focus);
  scene.add(sun.target);
  sun.castShadow = true;
  sun.shadow.mapSize.set(4096, 4096);
  Object.assign(sun.shadow.camera, { left: -110, right: 110, top: 110, bottom: -110, near: 10, far: 700 });
  sun.shadow.bias = -0.0004;
  sun.shadow.normalBias = 0.02;
  scene.add(sun);
  scene.add(new THREE.HemisphereLight(0xa9a0ff, 0x4a2f40, 1.2));
  // cool fill from the camera side so faces read against the sunset
  const fill = new THREE.DirectionalLight(0xb8b0ff, 1.5);
  fill.position.copy(camera.position).add(new THREE.Vector3(30, 20, 40));
  fill.target.position.copy(focus);
  scene.add(fill, fill.target);

  for (let i = 0; i < 300; i++) {
    const x = -220 + rand() * 420;
    const z = -260 + rand() * 280;
    const y = height(x, z);
    const nearHero = Math.abs(x - SPOT.x) < 30 && z > SPOT.z - 14;
    const inTown = Math.hypot(x + 40, z + 70) < 32;
    if (y > 1.5 && y < 26 && !nearHero && !inTown) scene.add(tree(x, z));
  }
  for (let i = 0; i < 11; i++) {
    const a = (i / 11) * Math.PI * 2;
    const r = 10 + (i % 3) * 9;
    scene.add(house(-40 + Math.cos(a) * r, -70 + Math.sin(a) * r, a));
  }
  const tower = new THREE.Mesh(new THREE.CylinderGeometry(3, 4, 26, 8), std(0xd9d2c0));
  tower.position.set(-95, height(-95, -75) + 13, -75);
  tower.castShadow = true;
  scene.add(tower);
  const cap = new THREE.Mesh(new THREE.ConeGeometry(5, 7, 8), std(0x8a3b7a));
  cap.position.set(-95, tower.position.y + 16.5, -75);
  scene.add(cap);
  scene.add(builds(22, -22));
  scene.add(builds(-8, -40));

  // the bus and its balloon high up over the island, in the clear part of the
  // picture left of the text
  const theBus = bus();
  theBus.position.copy(atScreen(LAYOUT.bus[0], LAYOUT.bus[1], 130));
  theBus.rotation.set(0.05, -0.5, 0.06);
  scene.add(theBus);
  for (const [dist, side, c] of [[75, -22, 0xffc933], [90, 16, 0xb65cff], [130, -44, 0x3fa9ff], [160, 34, 0xffc933], [110, 48, 0x62e06c]]) {
    const p = onGround(dist, side);
    scene.add(lootBeam(p.x, p.z, c));
  }
  // players further off, just dropped from the bus
  for (const [colors, x, y, z, ry] of [
    [[0x3fa9ff, 0xffffff], 2, 44, -105, 0.4],
    [[0xff5a5f, 0xffc933], 46, 30, -100, -0.3],
    [[0x62e06c, 0x1c1a2e], 14, 62, -170, 0.2],
  ]) {
    const g = new THREE.Group();
    const w = canopy(colors);
    w.group.position.y = 4.2;
    g.add(w.group);
    const body = new THREE.Mesh(new THREE.CapsuleGeometry(0.3, 1.1, 4, 8), std(pick([0x2a2a3a, 0xff7a2f, 0x7b3fe4])));
    body.position.y = 0.8;
    g.add(body);
    const lines = new THREE.LineBasicMaterial({ color: 0x2a2030 });
    for (const a of w.anchors) g.add(new THREE.Line(new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(0, 1.5, 0), a.clone().add(w.group.position)]), lines));
    g.position.set(x, y, z);
    g.rotation.set(0.1, ry, 0.08);
    scene.add(g);
  }

  // the lead: pickaxe resting on the right shoulder, hand on hip, turned
  // a little toward the text side
  const lead = await character(chars.lead, 0xffb878);
  lead.position.copy(groundAtScreen(...LAYOUT.lead));
  lead.rotation.y = 0.85;
  pose(lead, {
    hips: [0, 0.1, 0.03],
    spine: [0.04, 0, -0.02],
    chest: [0.02, -0.15, -0.02],
    neck: [0, -0.15, 0],
    head: [-0.05, -0.3, 0.05],
    upperarm_R: [-0.35, 0, -0.28],
    forearm_R: [-2.25, 0, 0.15],
    upperarm_L: [0.15, 0, 0.75],
    forearm_L: [-0.3, 0, -1.5],
    thigh_L: [-0.18, 0, 0.2],
    shin_L: [0.12, 0, -0.05],
    foot_L: [0.05, 0, 0],
    thigh_R: [0.08, 0, -0.14],
    shin_R: [0.05, 0, 0.06],
  });
  // handle from the fist up over the shoulder, spikes in its vertical plane
  const axe = pickaxe();
  const hand = lead.getObjectByName("hand_R");
  const grip = lead.worldToLocal(hand.getWorldPosition(new THREE.Vector3()));
  const along = new THREE.Vector3(-0.36, 1.85, -0.38).sub(grip).normalize();
  const toCam = lead.worldToLocal(camera.position.clone()).sub(grip).normalize();
  const spike = new THREE.Vector3().crossVectors(toCam, along).normalize();
  if (spike.y < 0) spike.negate();
  const basis = new THREE.Matrix4().makeBasis(spike, along, new THREE.Vector3().crossVectors(spike, along));
  const want = lead.quaternion.clone().multiply(new THREE.Quaternion().setFromRotationMatrix(basis));
  axe.quaternion.copy(hand.getWorldQuaternion(new THREE.Quaternion()).invert().multiply(want));
  axe.position.set(0, -0.07, 0.0);
  hand.add(axe);
  scene.add(lead, footShadow(lead.position, 1.4));

  // the buddy: a step behind, pointing out at the island
  const buddy = await character(chars.buddy, 0xffb878);
  buddy.position.copy(groundAtScreen(...LAYOUT.buddy));
  buddy.rotation.y = 1.0;
  pose(buddy, {
    chest: [0, 0.15, 0],
    head: [0, 0.2, 0],
    upperarm_L: [-0.3, 0, 1.6],
    forearm_L: [0, 0, 0.1],
    upperarm_R: [0.1, 0, -0.15],
    forearm_R: [-0.4, 0, 0],
    thigh_L: [-0.25, 0, 0.08],
    shin_L: [0.2, 0, 0],
    thigh_R: [0.15, 0, -0.08],
  });
  scene.add(buddy, footShadow(buddy.position, 1.3));

  // the glider: dropping in from the upper middle, arms up on the handles
  const flier = await character(chars.glider, 0xffb878);
  const glidePos = atScreen(LAYOUT.glider[0], LAYOUT.glider[1], 27);
  flier.position.copy(glidePos);
  flier.rotation.set(0.15, 0.7, -0.1);
  pose(flier, {
    upperarm_L: [0, 0, 2.7],
    forearm_L: [0, 0, -0.25],
    upperarm_R: [0, 0, -2.7],
    forearm_R: [0, 0, 0.25],
    thigh_L: [-0.35, 0, 0.05],
    shin_L: [0.7, 0, 0],
    thigh_R: [0.1, 0, -0.05],
    shin_R: [0.5, 0, 0],
    head: [-0.2, 0, 0],
  });
  const wing = canopy([0xffa21a, 0x3a5cff]);
  wing.group.position.set(0, 4.4, 0);
  flier.add(wing.group);
  flier.updateMatrixWorld(true);
  const lineMat = new THREE.LineBasicMaterial({ color: 0x2a2030 });
  for (const side of ["hand_L", "hand_R"]) {
    const hand = flier.worldToLocal(flier.getObjectByName(side).getWorldPosition(new THREE.Vector3()));
    for (const a of wing.anchors) {
      if ((a.x > 0) !== (side === "hand_L")) continue;
      const top = a.clone().add(wing.group.position);
      flier.add(new THREE.Line(new THREE.BufferGeometry().setFromPoints([hand, top]), lineMat));
    }
  }
  scene.add(flier);

  const chest = lootChest();
  chest.position.copy(groundAtScreen(...LAYOUT.chest));
  chest.scale.setScalar(0.85);
  chest.rotation.y = -0.5;
  scene.add(chest, footShadow(chest.position, 1.3));
  scene.add(sparks(chest.position.clone().add(new THREE.Vector3(0, 0.9, 0)), 24, new THREE.Vector3(1.2, 1.4, 1.2)));
  scene.add(sparks(lead.position.clone().add(new THREE.Vector3(0, 1.2, -2)), 40, new THREE.Vector3(6, 2.5, 5)));
  return scene;
}

// Light bleeding around the sun and glowing things: threshold, blur, screen.
function bloom(g, width, height2) {
  const w = width >> 2;
  const h = height2 >> 2;
  const small = document.createElement("canvas");
  small.width = w;
  small.height = h;
  const sg = small.getContext("2d");
  sg.drawImage(g.canvas, 0, 0, w, h);
  const img = sg.getImageData(0, 0, w, h);
  const d = img.data;
  for (let i = 0; i < d.length; i += 4) {
    const l = (0.3 * d[i] + 0.59 * d[i + 1] + 0.11 * d[i + 2]) / 255;
    const k = Math.max(0, (l - 0.8) / 0.2);
    d[i] *= k;
    d[i + 1] *= k;
    d[i + 2] *= k;
  }
  sg.putImageData(img, 0, 0);
  const blurred = document.createElement("canvas");
  blurred.width = w;
  blurred.height = h;
  const bg = blurred.getContext("2d");
  bg.filter = "blur(10px)";
  bg.drawImage(small, 0, 0);
  bg.filter = "blur(3px)";
  bg.globalCompositeOperation = "lighter";
  bg.drawImage(small, 0, 0);
  g.save();
  g.globalCompositeOperation = "screen";
  g.globalAlpha = 0.55;
  g.drawImage(blurred, 0, 0, width, height2);
  g.restore();
}

// Triangular noise of about one level per channel: it breaks the steps of the long
// dark gradients into grain the eye does not see, also through the JPEG.
function dither(g, width, height2) {
  let a = 0x9e3779b9;
  const next = () => {
    a ^= a << 13;
    a ^= a >>> 17;
    a ^= a << 5;
    return (a >>> 0) / 4294967296;
  };
  const img = g.getImageData(0, 0, width, height2);
  const d = img.data;
  for (let i = 0; i < d.length; i += 4) {
    const n = (next() - next()) * 1.5;
    d[i] += n;
    d[i + 1] += n;
    d[i + 2] += n;
  }
  g.putImageData(img, 0, 0);
}

function vignette(g, width, height2) {
  const grd = g.createRadialGradient(width * 0.35, height2 * 0.42, height2 * 0.35, width * 0.5, height2 * 0.5, width * 0.75);
  grd.addColorStop(0, "rgba(20,14,51,0)");
  grd.addColorStop(1, "rgba(20,14,51,0.55)");
  g.fillStyle = grd;
  g.fillRect(0, 0, width, height2);
}

// Draws the picture at twice the size and scales it down for smooth edges.
export async function renderHero(width, height2, chars) {
  const scale = 2;
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(width * scale, height2 * scale, false);
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFSoftShadowMap;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1.05;
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  const camera = new THREE.PerspectiveCamera(36, width / height2, 0.1, 4000);
  const scene = await buildScene(chars, camera);
  renderer.render(scene, camera);
  const out = document.createElement("canvas");
  out.width = width;
  out.height = height2;
  const g = out.getContext("2d");
  g.imageSmoothingQuality = "high";
  g.drawImage(renderer.domElement, 0, 0, width, height2);
  bloom(g, width, height2);
  vignette(g, width, height2);
  dither(g, width, height2);
  return out.toDataURL("image/jpeg", 0.9);
}
