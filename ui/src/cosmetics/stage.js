// The product-shot stage every item picture is drawn on: one renderer, a soft
// room reflected in metal and glass, a warm key, a cool rim from behind, a warm
// kicker and a contact shadow under figures, through a neutral tone curve that
// keeps gold and neon saturated.

import {
  CanvasTexture, CircleGeometry, Color, CubeUVReflectionMapping, CustomToneMapping, DataTexture, DataUtils, DirectionalLight,
  HalfFloatType, HemisphereLight, LinearFilter, Mesh, MeshBasicMaterial, PerspectiveCamera, RGBAFormat, Scene, ShaderChunk,
  SRGBColorSpace, WebGLRenderer,
} from "three";
import { makeCanvas } from "./canvas.js";
import { roomLight } from "./room_light.js";

// The Khronos PBR Neutral tone curve: colours below the shoulder pass through
// unchanged, highlights roll off towards white without a hue shift.
const pbrNeutral = `vec3 CustomToneMapping( vec3 color ) {
  const float startCompression = 0.8 - 0.04;
  const float desaturation = 0.15;
  color *= toneMappingExposure;
  float x = min( color.r, min( color.g, color.b ) );
  float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
  color -= offset;
  float peak = max( color.r, max( color.g, color.b ) );
  if ( peak < startCompression ) return color;
  const float d = 1. - startCompression;
  float newPeak = 1. - d * d / ( peak + d - startCompression );
  color *= newPeak / peak;
  float g = 1. - 1. / ( desaturation * ( peak - newPeak ) + 1. );
  return mix( color, vec3( newPeak ), g );
}`;

const identityCurve = "vec3 CustomToneMapping( vec3 color ) { return color; }";
if (ShaderChunk.tonemapping_pars_fragment.includes(identityCurve)) {
  ShaderChunk.tonemapping_pars_fragment = ShaderChunk.tonemapping_pars_fragment.replace(identityCurve, pbrNeutral);
}

export const ENV_INTENSITY = 0.5;
export const METAL_ENV_INTENSITY = 0.9;

function light(hex, intensity, at) {
  const l = new DirectionalLight(new Color().setStyle(hex), intensity);
  l.position.set(...at);
  return l;
}

// A soft dark ellipse that grounds a standing figure.
function contactShadow() {
  const c = makeCanvas(64, 64);
  const g = c.getContext("2d");
  const grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  // the alpha map reads the grey level: light is dense shadow, black is none
  grad.addColorStop(0, "#a0a0a0");
  grad.addColorStop(0.45, "#505050");
  grad.addColorStop(1, "#000000");
  g.fillStyle = grad;
  g.fillRect(0, 0, 64, 64);
  const material = new MeshBasicMaterial({ color: 0x000000, alphaMap: new CanvasTexture(c), transparent: true, depthWrite: false, toneMapped: false });
  const disc = new Mesh(new CircleGeometry(0.5, 32), material);
  disc.rotation.x = -Math.PI / 2;
  disc.renderOrder = -1;
  disc.visible = false;
  return disc;
}

export function makeRenderer() {
  const renderer = new WebGLRenderer({ canvas: makeCanvas(256, 256), alpha: true, antialias: false, premultipliedAlpha: true, preserveDrawingBuffer: true });
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = CustomToneMapping;
  renderer.toneMappingExposure = 1.05;
  renderer.setClearColor(0x000000, 0);
  return renderer;
}

const HALF_ONE = DataUtils.toHalfFloat(1);

// Shared-exponent texels (three mantissas, an exponent biased by 128) as the
// half floats the renderer samples.
export function halfFloatsOfRgbe(bytes) {
  const out = new Uint16Array(bytes.length);
  for (let i = 0; i < bytes.length; i += 4) {
    const f = bytes[i + 3] ? 2 ** (bytes[i + 3] - 136) : 0;
    for (let k = 0; k < 3; k++) out[i + k] = DataUtils.toHalfFloat(bytes[i + k] * f);
    out[i + 3] = HALF_ONE;
  }
  return out;
}

async function inflate(base64) {
  const packed = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The soft room metals and glass reflect, prefiltered ahead of time: rendering
// and prefiltering it here cost more shader work than all the items together.
export async function roomTexture(room = roomLight) {
  const texels = halfFloatsOfRgbe(await inflate(room.rgbe));
  if (texels.length !== room.width * room.height * 4) throw new Error("the room light does not match its size");
  const texture = new DataTexture(texels, room.width, room.height, RGBAFormat, HalfFloatType, CubeUVReflectionMapping);
  texture.minFilter = texture.magFilter = LinearFilter;
  texture.needsUpdate = true;
  return texture;
}

export async function makeStage() {
  const scene = new Scene();
  scene.environment = await roomTexture();
  scene.add(new HemisphereLight(0xfff4e8, 0x2a2838, 0.45));
  scene.add(light("#ffe2c4", 2.4, [2.2, 3, 3.2])); // key, warm, high in front
  scene.add(light("#a8c8ff", 3.2, [-2.4, 2.2, -3])); // rim, cool, from behind
  scene.add(light("#ffb27a", 1.4, [3, 0.4, -2])); // kicker, warm, low from the side
  const shadow = contactShadow();
  scene.add(shadow);
  const camera = new PerspectiveCamera(30, 1, 0.1, 40);
  return { scene, camera, shadow };
}

// Reflections of the room: metals see more of it than paint does.
export function tuneForStage(object) {
  object.traverse((o) => {
    if (!o.material) return;
    for (const m of Array.isArray(o.material) ? o.material : [o.material]) {
      if ("envMapIntensity" in m) m.envMapIntensity = m.metalness > 0.5 ? METAL_ENV_INTENSITY : ENV_INTENSITY;
    }
  });
}
