// The home page's key art, built from primitives with three.js: a player with a
// pickaxe on a hilltop at sunset, the island below with its town, woods and
// build ramps, the battle bus under its balloon, players gliding down, and the
// purple storm wall closing in from the sea. Deterministic: one seeded random.
import * as THREE from "three";

let seed = 20240611;
const rand = () => {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 4294967296;
};
const pick = (list) => list[Math.floor(rand() * list.length)];

const std = (color, extra = {}) => new THREE.MeshStandardMaterial({ color, roughness: 0.75, flatShading: true, ...extra });

function height(x, z) {
  // rolling island with a raised hill under the player and a falloff into the sea
  const d = Math.hypot(x + 10, z + 60) / 230;
  const island = Math.max(0, 1 - d * d) * 16 - 4;
  const roll = Math.sin(x * 0.045) * Math.cos(z * 0.05) * 4 + Math.sin(x * 0.11 + z * 0.07) * 1.6;
  const hill = 34 * Math.exp(-((x - 2) ** 2 + (z - 4) ** 2) / 700);
  const far = 26 * Math.exp(-((x + 120) ** 2 + (z + 170) ** 2) / 2600);
  return island + roll * Math.min(1, Math.max(0, island / 6)) + hill + far;
}

function terrain() {
  const geo = new THREE.PlaneGeometry(700, 700, 220, 220);
  geo.rotateX(-Math.PI / 2);
  const pos = geo.attributes.position;
  const colors = [];
  const c = new THREE.Color();
  for (let i = 0; i < pos.count; i++) {
    const x = pos.getX(i);
    const z = pos.getZ(i);
    const y = height(x, z);
    pos.setY(i, y);
    const n = rand() * 0.08;
    if (y < 0.6) c.setRGB(0.85 + n, 0.74 + n, 0.5);
    else if (y < 14) c.setRGB(0.25 + n, 0.55 + n, 0.18);
    else if (y < 60) c.setRGB(0.33 + n, 0.52 + n, 0.2);
    else c.setRGB(0.48 + n, 0.45 + n, 0.42 + n);
    colors.push(c.r, c.g, c.b);
  }
  geo.setAttribute("color", new THREE.Float32BufferAttribute(colors, 3));
  geo.computeVertexNormals();
  const mesh = new THREE.Mesh(geo, std(0xffffff, { vertexColors: true, roughness: 0.95 }));
  mesh.receiveShadow = true;
  return mesh;
}

function sea() {
  const mesh = new THREE.Mesh(
    new THREE.PlaneGeometry(4000, 4000),
    new THREE.MeshStandardMaterial({ color: 0x1a78b8, roughness: 0.25, metalness: 0.2 }),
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
  roof.scale.set(w / Math.hypot(w, d) * 1.4, 1, d / Math.hypot(w, d) * 1.4);
  g.add(roof);
  for (let k = -1; k <= 1; k += 2) {
    const win = new THREE.Mesh(new THREE.BoxGeometry(1.4, 1.4, 0.2), std(0xffe9a8, { emissive: 0xffb347, emissiveIntensity: 0.6 }));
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
function builds(x, z) {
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
  g.rotation.y = 0.5;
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
      const w = new THREE.Mesh(new THREE.BoxGeometry(1.8, 1.6, 0.2), std(0xbfe6ff, { emissive: 0x4aa3ff, emissiveIntensity: 0.35 }));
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
  const balloon = new THREE.Mesh(new THREE.SphereGeometry(8, 24, 18), std(0xff5a5f, { flatShading: false, roughness: 0.5 }));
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

function glider(color, pattern) {
  const g = new THREE.Group();
  const canopy = new THREE.Mesh(
    new THREE.SphereGeometry(3, 16, 8, 0, Math.PI * 2, 0, Math.PI / 3.2),
    std(color, { side: THREE.DoubleSide, flatShading: false, roughness: 0.55 }),
  );
  canopy.scale.set(1.5, 0.8, 0.9);
  canopy.position.y = 3.6;
  g.add(canopy);
  const stripe = new THREE.Mesh(
    new THREE.SphereGeometry(3.02, 16, 8, 0, Math.PI * 2, Math.PI / 7, Math.PI / 16),
    std(pattern, { side: THREE.DoubleSide }),
  );
  stripe.scale.copy(canopy.scale);
  stripe.position.copy(canopy.position);
  g.add(stripe);
  const person = new THREE.Mesh(new THREE.CapsuleGeometry(0.45, 1.1, 4, 8), std(0x2a2a3a));
  person.position.y = 0.2;
  g.add(person);
  const lines = new THREE.LineBasicMaterial({ color: 0x222233 });
  for (const sx of [-1, 1]) {
    const geo = new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(0, 0.8, 0), new THREE.Vector3(sx * 3.6, 2.7, 0)]);
    g.add(new THREE.Line(geo, lines));
  }
  return g;
}

// The storm wall: a tall translucent purple ring with light streaks.
function storm() {
  const mat = new THREE.ShaderMaterial({
    transparent: true,
    depthWrite: false,
    side: THREE.DoubleSide,
    blending: THREE.AdditiveBlending,
    uniforms: {},
    vertexShader: "varying vec2 vUv; void main(){ vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position,1.0); }",
    fragmentShader: `varying vec2 vUv;
      void main(){
        float fade = smoothstep(0.0, 0.05, vUv.y) * (1.0 - smoothstep(0.25, 1.0, vUv.y));
        float streak = 0.55 + 0.45 * sin(vUv.x * 900.0 + sin(vUv.x * 140.0) * 3.0 + vUv.y * 6.0);
        float edge = 1.0 - smoothstep(0.0, 0.2, vUv.y);
        vec3 col = mix(vec3(0.42, 0.12, 0.85), vec3(0.85, 0.4, 1.0), streak * 0.6 + edge * 0.4);
        gl_FragColor = vec4(col * fade * (0.22 + 0.16 * streak + edge * 0.3), 1.0);
      }`,
  });
  const mesh = new THREE.Mesh(new THREE.CylinderGeometry(420, 420, 150, 200, 1, true), mat);
  mesh.position.set(60, 70, -20);
  return mesh;
}

function sky() {
  const mat = new THREE.ShaderMaterial({
    side: THREE.BackSide,
    depthWrite: false,
    uniforms: { sun: { value: new THREE.Vector3(-0.55, 0.08, -0.83).normalize() } },
    vertexShader: "varying vec3 vDir; void main(){ vDir = normalize(position); gl_Position = projectionMatrix * modelViewMatrix * vec4(position,1.0); }",
    fragmentShader: `uniform vec3 sun; varying vec3 vDir;
      void main(){
        float h = clamp(vDir.y, -0.1, 1.0);
        vec3 horizon = vec3(1.0, 0.58, 0.32);
        vec3 mid = vec3(0.93, 0.36, 0.5);
        vec3 top = vec3(0.17, 0.1, 0.38);
        vec3 col = mix(horizon, mid, smoothstep(0.0, 0.18, h));
        col = mix(col, top, smoothstep(0.16, 0.6, h));
        float s = max(dot(normalize(vDir), sun), 0.0);
        col += vec3(1.0, 0.75, 0.45) * pow(s, 60.0) * 1.6 + vec3(1.0, 0.55, 0.3) * pow(s, 6.0) * 0.35;
        gl_FragColor = vec4(col, 1.0);
      }`,
  });
  return new THREE.Mesh(new THREE.SphereGeometry(1800, 32, 16), mat);
}

function cloud(x, y, z, s) {
  const g = new THREE.Group();
  const mat = std(0xffe2ea, { roughness: 1, emissive: 0x8a4a6a, emissiveIntensity: 0.35, flatShading: false });
  for (let i = 0; i < 7; i++) {
    const puff = new THREE.Mesh(new THREE.IcosahedronGeometry(6 + rand() * 6, 3), mat);
    puff.position.set((rand() - 0.5) * 30, rand() * 5, (rand() - 0.5) * 10);
    g.add(puff);
  }
  g.scale.set(s, s * 0.55, s);
  g.position.set(x, y, z);
  return g;
}

// The player in the foreground: hoodie, backpack, pickaxe over the shoulder.
function hero() {
  const g = new THREE.Group();
  const skin = std(0xe0a57a, { flatShading: false });
  const hoodie = std(0xff7a2f, { flatShading: false, roughness: 0.8 });
  const pants = std(0x2b2f5a, { flatShading: false });
  const dark = std(0x1c1a2e, { flatShading: false });
  const add = (geo, mat, x, y, z, rx = 0, ry = 0, rz = 0) => {
    const m = new THREE.Mesh(geo, mat);
    m.position.set(x, y, z);
    m.rotation.set(rx, ry, rz);
    m.castShadow = m.receiveShadow = true;
    g.add(m);
    return m;
  };
  add(new THREE.CapsuleGeometry(0.17, 0.75, 6, 12), pants, -0.16, 0.52, 0, 0.06, 0, 0.05);
  add(new THREE.CapsuleGeometry(0.17, 0.75, 6, 12), pants, 0.18, 0.52, 0.05, -0.12, 0, -0.08);
  add(new THREE.BoxGeometry(0.24, 0.14, 0.4), dark, -0.17, 0.07, 0.06);
  add(new THREE.BoxGeometry(0.24, 0.14, 0.4), dark, 0.2, 0.07, 0.02);
  add(new THREE.CapsuleGeometry(0.3, 0.5, 8, 16), hoodie, 0, 1.28, 0).scale.set(1.15, 1, 0.8);
  add(new THREE.CapsuleGeometry(0.09, 0.55, 6, 10), hoodie, -0.44, 1.25, 0.05, 0, 0, 0.18);
  add(new THREE.CapsuleGeometry(0.09, 0.5, 6, 10), hoodie, 0.42, 1.5, 0.12, -0.4, 0, -2.3);
  add(new THREE.SphereGeometry(0.08, 10, 8), skin, -0.5, 0.93, 0.06);
  add(new THREE.SphereGeometry(0.22, 20, 16), skin, 0, 1.86, 0.02);
  add(new THREE.SphereGeometry(0.235, 20, 16, 0, Math.PI * 2, 0, Math.PI / 2.1), std(0x2a1a12, { flatShading: false }), 0, 1.9, -0.01, -0.25);
  add(new THREE.BoxGeometry(0.5, 0.6, 0.26), std(0x3f8f4f, { flatShading: false }), 0, 1.3, -0.34);
  add(new THREE.BoxGeometry(0.3, 0.07, 0.1), std(0x1c1a2e), 0, 1.81, 0.22);
  // the pickaxe resting on the right shoulder
  const axe = new THREE.Group();
  const handle = new THREE.Mesh(new THREE.CylinderGeometry(0.035, 0.04, 1.3, 8), std(0x6b4326));
  axe.add(handle);
  const head = new THREE.Mesh(new THREE.BoxGeometry(0.9, 0.12, 0.08), std(0x9fdcff, { metalness: 0.8, roughness: 0.25, emissive: 0x3fa9ff, emissiveIntensity: 0.35 }));
  head.position.y = 0.62;
  axe.add(head);
  for (const s of [-1, 1]) {
    const tip = new THREE.Mesh(new THREE.ConeGeometry(0.07, 0.28, 6), head.material);
    tip.position.set(s * 0.55, 0.6, 0);
    tip.rotation.z = -s * (Math.PI / 2 + 0.25);
    axe.add(tip);
  }
  axe.position.set(0.5, 1.95, 0.05);
  axe.rotation.set(0.1, 0.2, -0.85);
  axe.traverse((o) => (o.castShadow = true));
  g.add(axe);
  return g;
}

export function buildScene() {
  const scene = new THREE.Scene();
  scene.fog = new THREE.Fog(0xd88a8a, 120, 720);
  scene.add(sky());
  scene.add(sea());
  scene.add(terrain());
  scene.add(storm());

  const sun = new THREE.DirectionalLight(0xffd2a0, 3.2);
  sun.position.set(-160, 60, -200);
  sun.castShadow = true;
  sun.shadow.mapSize.set(2048, 2048);
  Object.assign(sun.shadow.camera, { left: -90, right: 90, top: 90, bottom: -90, near: 10, far: 600 });
  sun.shadow.bias = -0.0005;
  scene.add(sun);
  scene.add(new THREE.HemisphereLight(0x9fb8ff, 0x4a2f40, 1.3));
  const fill = new THREE.DirectionalLight(0xb9a8ff, 0.9);
  fill.position.set(40, 20, 60);
  scene.add(fill);

  for (let i = 0; i < 260; i++) {
    const x = -220 + rand() * 420;
    const z = -260 + rand() * 280;
    const y = height(x, z);
    const nearHero = Math.hypot(x - 2, z - 4) < 14;
    const inTown = Math.hypot(x + 40, z + 70) < 32;
    if (y > 1.5 && y < 24 && !nearHero && !inTown) scene.add(tree(x, z));
  }
  for (let i = 0; i < 11; i++) {
    const a = (i / 11) * Math.PI * 2;
    const r = 10 + (i % 3) * 9;
    scene.add(house(-40 + Math.cos(a) * r, -70 + Math.sin(a) * r, a));
  }
  const tower = new THREE.Mesh(new THREE.CylinderGeometry(3, 4, 26, 8), std(0xd9d2c0));
  tower.position.set(-75, height(-75, -95) + 13, -95);
  tower.castShadow = true;
  scene.add(tower);
  const cap = new THREE.Mesh(new THREE.ConeGeometry(5, 7, 8), std(0x8a3b7a));
  cap.position.set(-75, tower.position.y + 16.5, -95);
  scene.add(cap);
  scene.add(builds(22, -22));
  scene.add(builds(-8, -40));

  const theBus = bus();
  theBus.position.set(22, 56, -125);
  theBus.rotation.set(0.05, -0.5, 0.06);
  scene.add(theBus);
  const gliders = [
    [0x3fa9ff, 0xffffff, 12, 44, -62],
    [0xffc933, 0xff5a5f, -22, 38, -75],
    [0xb65cff, 0xffc933, 2, 50, -98],
    [0x62e06c, 0x1c1a2e, 30, 46, -90],
    [0xff5a5f, 0xffffff, -48, 54, -130],
  ];
  for (const [c, p, x, y, z] of gliders) {
    const gl = glider(c, p);
    gl.position.set(x, y, z);
    gl.rotation.set(0.15, rand() * 0.8 - 0.4, rand() * 0.3 - 0.15);
    scene.add(gl);
  }
  for (const [x, y, z, s] of [[-170, 110, -420, 2.2], [150, 130, -460, 2.6], [-10, 150, -520, 3], [260, 95, -380, 1.6]]) {
    scene.add(cloud(x, y, z, s));
  }

  const player = hero();
  const groundY = height(2, 4);
  player.position.set(2, groundY - 0.05, 4);
  // seen from behind, looking out over the island
  player.rotation.y = Math.PI + 0.35;
  player.scale.setScalar(1.0);
  scene.add(player);
  return { scene, focus: new THREE.Vector3(2, groundY, 4) };
}

// Draws the picture at twice the size and scales it down for smooth edges.
export function renderHero(width, height2) {
  const scale = 2;
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(width * scale, height2 * scale, false);
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFSoftShadowMap;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1.05;
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  const { scene, focus } = buildScene();
  const camera = new THREE.PerspectiveCamera(38, width / height2, 0.1, 4000);
  camera.position.set(focus.x + 3.2, focus.y + 1.5, focus.z + 6.2);
  camera.lookAt(focus.x - 4, focus.y + 3.2, focus.z - 20);
  camera.setViewOffset(width, height2, width * 0.0, 0, width, height2);
  renderer.render(scene, camera);
  const out = document.createElement("canvas");
  out.width = width;
  out.height = height2;
  const g = out.getContext("2d");
  g.imageSmoothingQuality = "high";
  g.drawImage(renderer.domElement, 0, 0, width, height2);
  return out.toDataURL("image/jpeg", 0.86);
}
