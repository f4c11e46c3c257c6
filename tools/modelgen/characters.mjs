// The nineteen characters: proportions, palette and the pieces that make each one itself.

import { Figure, col, rigid, chain, lerp } from "./body.mjs";
import { isSkinTone, luminance } from "../../ui/src/cosmetics/colour.js";

// Shading may darken a colour but never move it across what recolouring tells
// apart: skin or not, dark hair or not.
function sameClass(a, b) {
  return isSkinTone(...a) === isSkinTone(...b) && luminance(...a) < 0.3 === luminance(...b) < 0.3;
}

const head = rigid("head");
const chest = rigid("chest");
// Parts that stand well off the head follow it, but count with the neck, so the
// head box that outfit gear is fitted to stays the head itself.
const offHead = () => ({ j: [4, 5, 0, 0], w: [0.5, 0.5, 0, 0] });

// Checks of a palette against what recolouring relies on happen in generate.mjs.
function stripes(a, b, period, axis = 1) {
  return (p) => ((Math.floor(p[axis] / period) & 1) === 0 ? col(a) : col(b));
}

function plaid(a, b, c) {
  const A = col(a), B = col(b), C = col(c);
  return (p) => {
    const u = Math.floor((p[0] + 1) / 0.05) & 1, v = Math.floor(p[1] / 0.05) & 1;
    return u && v ? C : u || v ? B : A;
  };
}

function noiseMix(a, b, f = 31) {
  const A = col(a), B = col(b);
  return (p) => {
    const n = 0.5 + 0.5 * Math.sin(p[0] * f + Math.sin(p[1] * f * 0.7) * 2) * Math.sin(p[2] * f * 1.3 + p[1] * f * 0.5);
    return A.map((v, i) => v + (B[i] - v) * n);
  };
}

// Helpers for extras.
function cap(fig, { colour, brim = true, h = 0.07, brimColour, back = false }) {
  const s = fig.s;
  fig.mesh.surface({
    fn: (u, v) => fig.headPoint(u, lerp(0.6, 1, v), 0.07 + 0.02 * v),
    segU: 40, segV: 12, colour: col(colour), weights: head,
  });
  if (brim) {
    const y = fig.headPoint(0.5, 0.62, 0.07)[1];
    const dir = back ? -1 : 1;
    fig.mesh.ellipsoid({ c: [0, y, s.hz + dir * (s.hd * 0.95 + 0.04)], r: [s.hw * 0.85, 0.008, 0.075], segU: 24, segV: 6, colour: col(brimColour ?? colour), weights: head });
  }
  void h;
}

function glasses(fig, { colour = "#222222", lens = null, metal = true, dark = false }) {
  const s = fig.s;
  for (const side of [1, -1]) {
    const x = side * s.hw * 0.36;
    const v = 0.5;
    const p = fig.headPoint(fig.frontU(x, v), v);
    const c = [x, p[1], p[2] + 0.016];
    const path = Array.from({ length: 17 }, (_, i) => {
      const a = (i / 16) * Math.PI * 2;
      return { p: [c[0] + 0.036 * Math.cos(a), c[1] + 0.026 * Math.sin(a), c[2]], r: 0.0045 };
    });
    fig.mesh.tube({ path, seg: 6, colour: col(colour), weights: head, metal, caps: false });
    if (dark || lens) fig.mesh.ellipsoid({ c, r: [0.034, 0.024, 0.004], segU: 16, segV: 6, colour: col(lens ?? "#0d0f14"), weights: head });
    const ear = fig.headPoint(side > 0 ? 0.75 : 0.25, 0.52, 0.02);
    fig.mesh.tube({ path: [{ p: [c[0] + side * 0.036, c[1], c[2]], r: 0.004 }, { p: [ear[0], ear[1] + 0.01, s.hz + 0.02], r: 0.004 }, { p: [ear[0] * 1.02, ear[1], s.hz - 0.06], r: 0.004 }], seg: 5, colour: col(colour), weights: head, metal });
  }
  const bridge = fig.headPoint(0.5, 0.52, 0.0);
  fig.mesh.tube({ path: [{ p: [-s.hw * 0.36 + 0.036, bridge[1] + 0.004, bridge[2] + 0.018], r: 0.004 }, { p: [s.hw * 0.36 - 0.036, bridge[1] + 0.004, bridge[2] + 0.018], r: 0.004 }], seg: 5, colour: col(colour), weights: head, metal });
}

function beard(fig, colour, { length = 0.03, moustache = true } = {}) {
  fig.mesh.surface({
    fn: (u, v0) => {
      const v = lerp(0.0, 0.46, v0);
      const sa = Math.sin(u * Math.PI * 2 - Math.PI / 2);
      const front = Math.max(0, sa);
      const m = Math.pow(front, 0.8) * (v < 0.36 ? 1 : 1 - (v - 0.36) / 0.1);
      const mouth = Math.abs(v - 0.29) < 0.035 && sa > 0.85 ? 0.4 : 1;
      return fig.headPoint(u, v, (length * m * mouth) - 0.02 * (1 - m));
    },
    segU: 40, segV: 18, colour: col(colour), weights: head,
  });
  if (moustache) mustache(fig, colour);
}

function mustache(fig, colour, w = 1) {
  const p = fig.headPoint(0.5, 0.34);
  for (const side of [1, -1]) fig.mesh.ellipsoid({ c: [side * 0.022 * w, p[1], p[2] + 0.004], r: [0.026 * w, 0.009, 0.01], rot: [0, 0, -side * 0.2], segU: 12, segV: 6, colour: col(colour), weights: head });
}

function badge(fig, colour, c, r = [0.022, 0.026, 0.006], bone = chest) {
  fig.mesh.ellipsoid({ c, r, segU: 12, segV: 8, colour: col(colour), weights: bone, metal: true });
}

function tie(fig, colour) {
  const z = fig.s.chestD + 0.004;
  const rings = [
    { y: 1.02, rx: 0.001, rz: 0.004 }, { y: 1.06, rx: 0.03, rz: 0.006 }, { y: 1.3, rx: 0.02, rz: 0.006 }, { y: 1.37, rx: 0.016, rz: 0.008 }, { y: 1.4, rx: 0.018, rz: 0.01 },
  ].map((r) => ({ ...r, z: z - 0.008 + (r.y < 1.13 ? -0.01 + fig.s.belly * 0.9 : 0) }));
  fig.mesh.loft({ rings, seg: 10, steps: 3, capTop: 0.3, capBottom: 0, colour: () => col(colour), weights: chain([["chest", 1.13], ["spine", -9]], 0.04) });
}

function lumps(fig, list, colour, bone = chest, metal = false) {
  for (const [c, r, rot] of list) fig.mesh.ellipsoid({ c, r, rot: rot ?? [0, 0, 0], segU: 12, segV: 8, colour: typeof colour === "function" ? colour : col(colour), weights: bone, metal });
}

function spikes(fig, list, colour, tip, bone = head) {
  for (const [base, dir, len, r] of list) {
    const end = base.map((v, i) => v + dir[i] * len);
    const mid = base.map((v, i) => v + dir[i] * len * 0.5);
    const C = col(colour), T = col(tip ?? colour);
    fig.mesh.tube({ path: [{ p: base, r }, { p: mid, r: r * 0.6 }, { p: end, r: r * 0.05 }], seg: 5, colour: (p) => {
      const d = Math.hypot(p[0] - base[0], p[1] - base[1], p[2] - base[2]) / len;
      return d > 0.7 ? T : C;
    }, weights: bone });
  }
}


// Faceted stones (cobble, flint) and smooth pebbles, each on its own bone.
function rocks(fig, list, colour, { seed = 1, detail = 1, rough = 0.22 } = {}) {
  list.forEach(([c, r, bone, rot], i) => fig.mesh.rock({
    c, r, rot: rot ?? [i * 0.7 + 0.3, i * 1.3, i * 0.4], seed: seed + i * 17, detail, rough,
    colour: typeof colour === "function" ? colour : col(colour), weights: typeof bone === "string" ? rigid(bone) : bone,
  }));
}

function pebbles(fig, list, colour) {
  list.forEach(([c, r, bone, rot]) => fig.mesh.ellipsoid({ c, r, rot: rot ?? [0, 0, 0], segU: 14, segV: 9, colour: typeof colour === "function" ? colour : col(colour), weights: typeof bone === "string" ? rigid(bone) : bone }));
}

// A cushion of small lumps over a patch of the body: moss, foliage, fur.
function clumps(fig, { centre, spread, count, size, colour, bone, seed = 3, flat = 0.55 }) {
  let a = seed;
  const rnd = () => ((a = (a * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < count; i++) {
    const c = centre.map((v, k) => v + (rnd() - 0.5) * 2 * spread[k]);
    const r = size * (0.6 + 0.7 * rnd());
    fig.mesh.ellipsoid({ c, r: [r, r * flat, r], rot: [rnd() * 0.6 - 0.3, 0, rnd() * 0.6 - 0.3], segU: 8, segV: 5, colour: typeof colour === "function" ? colour : col(colour), weights: typeof bone === "string" ? rigid(bone) : bone, occlude: false });
  }
}

// A leaf pointing out at heading yaw (0 is +z) and tilt pitch above level, from base.
function leafOut(fig, base, yaw, pitch, size, colour, bone = head, roll = 0) {
  const dir = [Math.sin(yaw) * Math.cos(pitch), Math.sin(pitch), Math.cos(yaw) * Math.cos(pitch)];
  const c = base.map((v, i) => v + dir[i] * size * 0.95);
  const C = col(colour), V = C.map((v) => v * 0.6);
  fig.mesh.ellipsoid({
    c, r: [size * 0.42, 0.007, size], rot: [-pitch, yaw, roll], segU: 12, segV: 6,
    colour: (p) => (Math.abs((p[0] - c[0]) * Math.cos(yaw) - (p[2] - c[2]) * Math.sin(yaw)) < 0.006 ? V : C),
    weights: typeof bone === "string" ? rigid(bone) : bone, occlude: false,
  });
}

// A vine spiralling up a limb, with thorns standing off it.
function vine(fig, { side, limb, y0, y1, turns, colour, thorn, phase = 0 }) {
  const axis = limb === "arm" ? (y) => fig.armAxis(side, y) : (y) => fig.legAxis(side, y);
  const rad = limb === "arm" ? (y) => fig.armRadius(y) : (y) => fig.legRadius(y);
  const weights = limb === "arm" ? fig.armWeights(side) : fig.legWeights(side);
  const path = [];
  const n = Math.round(turns * 14);
  for (let i = 0; i <= n; i++) {
    const t = i / n, y = lerp(y0, y1, t), a = phase + t * turns * Math.PI * 2;
    const c = axis(y), r = rad(y) + 0.008;
    path.push({ p: [c[0] + r * Math.cos(a), y, c[2] + r * Math.sin(a)], r: 0.009 });
  }
  fig.mesh.tube({ path, seg: 7, colour: col(colour), weights });
  const list = [];
  for (let i = 2; i < path.length - 1; i += 3) {
    const p = path[i].p, c = axis(p[1]);
    const d = [p[0] - c[0], 0.5 * Math.hypot(p[0] - c[0], p[2] - c[2]), p[2] - c[2]];
    const l = Math.hypot(...d);
    list.push([p, d.map((v) => v / l), 0.03, 0.006]);
  }
  spikes(fig, list, colour, thorn, weights);
}

// Skin tones, all within what recolouring counts as skin.
const SKIN = { fair: "#f0c4a4", light: "#e8b48e", tan: "#d09a70", olive: "#c68c62", brown: "#b07850", deep: "#a36c48" };

export const characters = {
  flint: {
    shape: { brow: 0.12, smile: 0.6, lid: 0.35, hairThick: 0.12, hairline: [0.78, 0.5, 0.26] },
    palette: { skin: SKIN.light, hair: "#3a2416", shirt: "#2f6fd0", pants: "#27344d", belt: "#1c1c20", shoes: "#f1f1ee", sole: "#7c8694", sleeve: "#2f6fd0" },
    extra(fig) {
      fig.s.sleeve = 1.16;
      const s = fig.s;
      // a swept quiff, a strap across the chest and a flint arrowhead on it
      clumps(fig, { centre: [0, fig.crownY(0.1) - 0.03, s.hz + 0.07], spread: [0.07, 0.015, 0.05], count: 9, size: 0.05, colour: "#3a2416", bone: "head", seed: 11 });
      fig.mesh.tube({ path: [{ p: [0.17, 1.42, 0.09], r: 0.014 }, { p: [0.02, 1.2, s.chestD + 0.012], r: 0.014 }, { p: [-0.16, 0.98, 0.12], r: 0.014 }], seg: 8, colour: col("#5a3a22"), weights: chain([["chest", 1.13], ["spine", 0.97], ["hips", -9]], 0.05) });
      rocks(fig, [[[0.05, 1.27, s.chestD + 0.03], [0.028, 0.045, 0.014], "chest", [0, 0, 0.4]]], noiseMix("#3b3f46", "#5a606a", 90), { seed: 5, detail: 0, rough: 0.12 });
      for (const side of [1, -1]) fig.mesh.loft({ rings: [0.8, 0.83, 0.86].map((y) => ({ y, x: fig.armAxis(side, y)[0], rx: s.wrist * 1.25 })), seg: 14, steps: 2, capTop: 0, capBottom: 0, colour: () => col("#e84a3a"), weights: fig.armWeights(side) });
    },
  },
  kid: {
    shape: { build: { head: 1, torso: 1.04, arms: 1.08, legs: 1.04, hands: 1.3, feet: 1.3 }, tufts: false, brow: -0.25, smile: 1, lid: 0.15, hw: 0.2, hh: 0.208, hd: 0.2, hy: 1.745, hz: 0.02, shoulder: 0.175, chestW: 0.165, waist: 0.15, hipW: 0.15, thigh: 0.078, calf: 0.06, upper: 0.05, fore: 0.046, neckR: 0.048, eyeScale: 1.45, shorts: 0.6, sleeve: 1.2, hairThick: 0.11, hairline: [0.78, 0.6, 0.36], shoe: 1.12, hand: 1.05 },
    palette: { eyes: "#4f8fd0", skin: SKIN.fair, hair: "#5a3418", shirt: stripes("#ffc83d", "#ff6b3d", 0.06), pants: "#3567b5", sock: "#f4f4f4", shoes: "#e23b3b", sole: "#f4f4f4", belt: "#3567b5" },
    extra(fig) {
      cap(fig, { colour: "#2a9d5c", brimColour: "#1e7a46", back: true });
      // a school backpack with its straps
      fig.mesh.ellipsoid({ c: [0, 1.2, -0.2], r: [0.15, 0.17, 0.07], n: 3, segU: 20, segV: 12, colour: (p) => (p[1] < 1.12 && p[2] < -0.24 ? col("#1e7a46") : col("#2a9d5c")), weights: chest });
      for (const side of [1, -1]) fig.mesh.tube({ path: [{ p: [side * 0.1, 1.36, -0.14], r: 0.013 }, { p: [side * 0.12, 1.44, 0.0], r: 0.013 }, { p: [side * 0.12, 1.32, 0.13], r: 0.013 }, { p: [side * 0.13, 1.14, 0.12], r: 0.013 }], seg: 7, colour: col("#1e7a46"), weights: chest });
    },
  },
  jogger: {
    shape: { build: { torso: 1.12, arms: 1.12, legs: 1.16 }, brow: 0.25, smile: 0.25, lid: 0.3, shoulder: 0.19, chestW: 0.172, waist: 0.135, hipW: 0.15, thigh: 0.076, calf: 0.056, sleeve: 0.84, hairThick: 0.077 },
    palette: {
      skin: SKIN.olive, hair: "#1a1410", pants: "#1d3a5f", shoes: "#ff5a36", sole: "#f4f4f4", belt: "#1d3a5f",
      shirt: (p) => (Math.abs(Math.abs(p[0]) - 0.14) < 0.012 && p[2] > 0 ? col("#f4f4f4") : Math.abs(p[0]) < 0.008 && p[2] > 0.08 ? col("#c9ced6") : col("#1aa39a")),
      sleeve: (p) => (p[2] < -0.02 ? col("#f4f4f4") : col("#1aa39a")),
      legs: (p) => (Math.abs(p[0]) > 0.16 && p[1] > 0.14 ? col("#f4f4f4") : col("#1d3a5f")),
    },
    extra(fig) {
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.66, 0.74, v), 0.085), segU: 40, segV: 4, colour: col("#e63946"), weights: head });
    },
  },
  mom: {
    shape: { build: { torso: 1.1, arms: 1.1, legs: 1.18, head: 1.08 }, brow: -0.15, smile: 0.85, lid: 0.3, shoulder: 0.178, chestW: 0.172, chestD: 0.13, waist: 0.128, hipW: 0.168, butt: 0.13, thigh: 0.082, calf: 0.055, upper: 0.045, fore: 0.04, wrist: 0.031, neckR: 0.048, hw: 0.142, hh: 0.172, hd: 0.158, jaw: 0.36, chin: 0.012, sleeve: 0.95, hairThick: 0.11, hairline: [0.82, 0.5, 0.22] },
    palette: { eyes: "#6a8a3a", skin: SKIN.tan, hair: "#2a1510", shirt: "#d6457a", pants: "#3b4f7a", belt: "#3b4f7a", shoes: "#6b2a3a", sole: "#3a1a22", lips: "#c0605a" },
    extra(fig) {
      const s = fig.s;
      fig.mesh.ellipsoid({ c: [0, s.hy + 0.02, s.hz - s.hd - 0.05], r: [0.085, 0.095, 0.075], segU: 18, segV: 12, colour: col("#2a1510"), weights: head });
      fig.mesh.loft({ rings: [{ y: 1.38, rx: 0.05, rz: 0.03 }, { y: 1.5, rx: 0.07, rz: 0.04 }, { y: 1.62, rx: 0.08, rz: 0.05 }].map((r) => ({ ...r, z: s.hz - s.hd - 0.08 })), seg: 16, steps: 3, colour: () => col("#2a1510"), weights: head });
      for (const side of [1, -1]) badge(fig, "#ffd23f", [side * s.hw * 0.98, s.hy - 0.06, s.hz - 0.01], [0.008, 0.012, 0.008], head);
    },
  },
  pebble: {
    shape: { brow: 0, smile: 0.2, lid: 0.55, shoulder: 0.21, chestW: 0.2, waist: 0.18, hipW: 0.178, chestD: 0.135, backD: 0.13, belly: 0.03, upper: 0.062, fore: 0.056, thigh: 0.096, hw: 0.158, hh: 0.172, hd: 0.166, jaw: 0.2, hairStyle: "flat", hairThick: 0.066, armOut: 0.012 },
    palette: { skin: SKIN.light, hair: "#3b3b40", shirt: noiseMix("#7d848e", "#9aa0a8", 18), sleeve: noiseMix("#7d848e", "#9aa0a8", 18), pants: "#50545c", belt: "#34363c", shoes: "#44474d", sole: "#2e3034" },
    extra(fig) {
      // smooth river pebbles: stacked on the shoulders, round the belt and on the knees
      const grey = (i) => ["#c9ccd0", "#a9aeb5", "#8d939b", "#d8d6cf", "#b5b0a6"][i % 5];
      const list = [];
      for (const side of [1, -1]) {
        const bone = side > 0 ? "upperarm_L" : "upperarm_R";
        list.push([[side * 0.245, 1.44, 0.0], [0.105, 0.062, 0.095], bone, [0, 0, side * -0.35]]);
        list.push([[side * 0.3, 1.34, 0.01], [0.075, 0.045, 0.075], bone, [0, 0, side * -0.75]]);
        list.push([[side * 0.17, 1.47, 0.05], [0.06, 0.036, 0.05], "chest", [0.3, 0, side * -0.2]]);
        list.push([[side * 0.3, 0.93, 0.03], [0.05, 0.07, 0.05], side > 0 ? "forearm_L" : "forearm_R", [0, 0, side * 0.1]]);
        list.push([[side * 0.135, 0.55, 0.085], [0.062, 0.068, 0.032], side > 0 ? "shin_L" : "shin_R", [0.1, 0, 0]]);
      }
      list.forEach((l, i) => pebbles(fig, [l], grey(i)));
      for (let i = 0; i < 12; i++) {
        const a = (i / 12) * Math.PI * 2;
        pebbles(fig, [[[Math.sin(a) * 0.2, 0.95 + (i % 2) * 0.012, Math.cos(a) * 0.15], [0.05, 0.036, 0.034], "hips", [0, a, 0]]], grey(i + 2));
      }
      pebbles(fig, [[[0, 1.28, fig.s.chestD + 0.02], [0.075, 0.085, 0.03], "chest"]], "#e0ddd4");
      pebbles(fig, [[[0, 1.3, -fig.s.backD - 0.01], [0.12, 0.13, 0.04], "chest"]], "#b5b0a6");
    },
  },
  mossy: {
    shape: { brow: -0.1, smile: 0.4, lid: 0.7, shoulder: 0.215, chestW: 0.2, waist: 0.165, belly: 0.02, upper: 0.064, fore: 0.056, hairThick: 0.154, hairline: [0.74, 0.52, 0.3], armOut: 0.01 },
    palette: { skin: SKIN.tan, hair: noiseMix("#1f3a12", "#2e5518", 50), shirt: noiseMix("#3f6a22", "#5f8a2e", 35), pants: "#3f3524", belt: "#2a2216", shoes: "#3b2f20", sole: "#1e1810", sleeve: noiseMix("#3f6a22", "#5f8a2e", 35) },
    extra(fig) {
      const s = fig.s;
      const moss = noiseMix("#2f5a16", "#6a9a2a", 60);
      // thick cushions of moss over the shoulders, back, head and knees
      for (const side of [1, -1]) {
        clumps(fig, { centre: [side * 0.2, 1.42, 0.0], spread: [0.07, 0.025, 0.08], count: 13, size: 0.046, colour: moss, bone: side > 0 ? "upperarm_L" : "upperarm_R", seed: 7 + side });
        clumps(fig, { centre: [side * 0.28, 1.12, 0], spread: [0.03, 0.08, 0.04], count: 7, size: 0.032, colour: moss, bone: side > 0 ? "upperarm_L" : "upperarm_R", seed: 19 + side });
        clumps(fig, { centre: [side * 0.135, 0.56, 0.07], spread: [0.05, 0.05, 0.02], count: 6, size: 0.034, colour: moss, bone: side > 0 ? "shin_L" : "shin_R", seed: 31 + side });
      }
      clumps(fig, { centre: [0, 1.3, -0.12], spread: [0.14, 0.12, 0.02], count: 12, size: 0.05, colour: moss, bone: "chest", seed: 43 });
      clumps(fig, { centre: [0, fig.crownY(0.12) - 0.04, s.hz - 0.01], spread: [0.1, 0.03, 0.1], count: 12, size: 0.055, colour: noiseMix("#1f3a12", "#3a6a1a", 50), bone: "head", seed: 57 });
      // a few toadstools growing out of the moss
      for (const [x, y, z, r] of [[0.23, 1.47, 0.02, 0.03], [-0.2, 1.475, -0.04, 0.024], [0.05, fig.crownY(0.14) + 0.02, s.hz + 0.04, 0.026]]) {
        const bone = y > 1.6 ? head : rigid(x > 0 ? "upperarm_L" : "upperarm_R");
        fig.mesh.tube({ path: [{ p: [x, y - 0.02, z], r: r * 0.3 }, { p: [x, y + r * 0.9, z], r: r * 0.26 }], seg: 6, colour: col("#efe6cf"), weights: bone });
        fig.mesh.ellipsoid({ c: [x, y + r * 0.9, z], r: [r, r * 0.7, r], p0: 0, p1: Math.PI * 0.55, segU: 14, segV: 6, colour: (p) => (Math.sin(p[0] * 300) * Math.sin(p[2] * 300) > 0.6 ? col("#f4efe4") : col("#c2341e")), weights: bone });
      }
    },
  },
  rusty: {
    shape: { brow: 0.35, smile: -0.6, lid: 0.45, shoulder: 0.215, chestW: 0.2, waist: 0.17, upper: 0.062, fore: 0.056, sleeve: 1.2, hairThick: 0.099, armOut: 0.012 },
    palette: {
      skin: SKIN.light, hair: "#2b1a10",
      shirt: noiseMix("#9a4418", "#6a2a0c", 22), pants: noiseMix("#8a3c16", "#5a260c", 25), shoes: "#2d2a28", sole: "#141312", sleeve: noiseMix("#9a4418", "#6a2a0c", 22), belt: "#2a1a10",
    },
    extra(fig) {
      const s = fig.s;
      // riveted plates of old, flaking iron: pauldrons, breastplate, knee guards
      const rust = (p) => {
        const n = Math.sin(p[0] * 90 + Math.sin(p[1] * 70) * 3) * Math.sin(p[2] * 80 + p[1] * 40);
        return n > 0.55 ? col("#d8782e") : n < -0.5 ? col("#4a1e0a") : col("#a4481a");
      };
      for (const side of [1, -1]) {
        const arm = rigid(side > 0 ? "upperarm_L" : "upperarm_R");
        fig.mesh.ellipsoid({ c: [side * 0.25, 1.39, 0], r: [0.1, 0.08, 0.1], p0: 0, p1: Math.PI * 0.55, rot: [0, 0, side * -0.35], segU: 20, segV: 8, colour: rust, weights: arm });
        fig.mesh.ellipsoid({ c: [side * 0.27, 1.33, 0], r: [0.092, 0.06, 0.092], p0: Math.PI * 0.3, p1: Math.PI * 0.55, rot: [0, 0, side * -0.35], segU: 20, segV: 4, colour: col("#5a240c"), weights: arm });
        fig.mesh.ellipsoid({ c: [side * 0.135, 0.55, 0.05], r: [0.07, 0.075, 0.05], p0: 0, p1: Math.PI * 0.5, rot: [Math.PI / 2, 0, 0], segU: 14, segV: 6, colour: rust, weights: rigid(side > 0 ? "shin_L" : "shin_R") });
        lumps(fig, [[[side * 0.25, 1.45, 0.06], [0.01, 0.01, 0.01]], [[side * 0.25, 1.45, -0.06], [0.01, 0.01, 0.01]]], "#c9ced6", arm, true);
      }
      fig.mesh.ellipsoid({ c: [0, 1.25, 0.045], r: [0.17, 0.16, 0.1], p0: 0, p1: Math.PI * 0.5, rot: [Math.PI / 2, 0, 0], segU: 22, segV: 8, colour: rust, weights: chest });
      for (const [x, y] of [[0.11, 1.34], [-0.11, 1.34], [0.12, 1.16], [-0.12, 1.16]]) lumps(fig, [[[x, y, s.chestD + 0.02], [0.011, 0.011, 0.008]]], "#c9ced6", chest, true);
      // welding goggles pushed up on the forehead
      const y = fig.headPoint(0.5, 0.74, 0.06)[1];
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.7, 0.77, v), 0.07), segU: 40, segV: 4, colour: col("#3a2a20"), weights: head });
      for (const side of [1, -1]) {
        fig.mesh.ellipsoid({ c: [side * 0.055, y, s.hz + s.hd * 0.93 + 0.055], r: [0.042, 0.036, 0.03], rot: [Math.PI / 2, 0, 0], segU: 16, segV: 6, colour: col("#8a6a3a"), weights: head });
        lumps(fig, [[[side * 0.055, y, s.hz + s.hd * 0.93 + 0.08], [0.032, 0.027, 0.008]]], "#2ad0c8", head, true);
      }
    },
  },
  sprout: {
    shape: { build: { torso: 1.1, arms: 1.1, legs: 1.1 }, brow: -0.2, smile: 0.9, lid: 0.2, shoulder: 0.2, chestW: 0.182, waist: 0.145, hipW: 0.158, sleeve: 1.22, hairThick: 0.11, hairline: [0.78, 0.56, 0.3] },
    palette: { skin: SKIN.fair, hair: "#1e4d1a", shirt: (p) => (Math.abs(p[0]) < 0.02 && p[2] > 0 ? col("#c7e86a") : col("#4a9a2e")), pants: "#6b4a2a", belt: "#3b2a18", shoes: "#4a3420", sole: "#c7e86a", sleeve: "#4a9a2e" },
    extra(fig) {
      const top = fig.crownY(0.06);
      const s = fig.s;
      // a seedling growing out of the crown: a curled stem and two big leaves
      fig.mesh.tube({ path: [{ p: [0, top - 0.07, s.hz], r: 0.014 }, { p: [0.008, top - 0.02, s.hz + 0.01], r: 0.012 }, { p: [0.0, top + 0.005, s.hz - 0.01], r: 0.01 }], seg: 8, colour: col("#3f8a2a"), weights: offHead });
      leafOut(fig, [0.005, top + 0.005, s.hz - 0.01], Math.PI / 2, 0.22, 0.11, "#6ccf3f", offHead, 0.3);
      leafOut(fig, [0.005, 0.0 + top, s.hz - 0.01], -Math.PI / 2, 0.15, 0.095, "#4fb02f", offHead, -0.3);
      // leaves laid over the hair and round the neck like a collar
      for (let i = 0; i < 7; i++) {
        const yaw = -1.3 + i * (2.6 / 6);
        const b = fig.headPoint(0.5 + yaw / (Math.PI * 2), 0.74, 0.12);
        leafOut(fig, b, yaw, -0.35, 0.05, i % 2 ? "#3c9a2a" : "#5cba36");
      }
      for (let i = 0; i < 10; i++) {
        const yaw = (i / 10) * Math.PI * 2;
        leafOut(fig, [Math.sin(yaw) * 0.06, 1.45, Math.cos(yaw) * 0.05], yaw, -0.5, 0.09, i % 2 ? "#3c9a2a" : "#6ccf3f", rigid("neck"));
      }
      // and a skirt of leaves at the belt
      for (let i = 0; i < 12; i++) {
        const yaw = (i / 12) * Math.PI * 2 + 0.2;
        leafOut(fig, [Math.sin(yaw) * 0.17, 0.98, Math.cos(yaw) * 0.12], yaw, -1.1, 0.07, i % 2 ? "#3c9a2a" : "#5cba36", rigid("hips"));
      }
    },
  },
  quill: {
    shape: { brow: 0.2, smile: 0.45, lid: 0.55, shoulder: 0.19, chestW: 0.178, waist: 0.14, sleeve: 0.86, hairThick: 0.11, hairline: [0.78, 0.55, 0.3] },
    palette: { eyes: "#c08a30", skin: SKIN.brown, hair: "#241a14", shirt: "#5a3d8a", pants: "#2a2a33", belt: "#14141a", shoes: "#e0e0dc", sole: "#5a3d8a", sleeve: "#5a3d8a" },
    extra(fig) {
      const s = fig.s;
      const list = [];
      for (let i = 0; i < 14; i++) {
        const u = 0.05 + (i % 7) * 0.075 + (i > 6 ? 0.04 : 0), v = i > 6 ? 0.72 : 0.86;
        const b = fig.headPoint(u < 0.5 ? u : u, v, 0.03);
        const d = [b[0] * 1.2, 0.35 + (v - 0.7), b[2] - s.hz - 0.12];
        const l = Math.hypot(...d);
        list.push([b, d.map((q) => q / l), 0.1, 0.018]);
        const bm = [-b[0], b[1], b[2]];
        list.push([bm, [-d[0] / l, d[1] / l, d[2] / l], 0.1, 0.018]);
      }
      spikes(fig, list, "#241a14", "#d8cfc0");
    },
  },
  cobble: {
    shape: { build: { torso: 1.28, arms: 1.65, legs: 1.4, hands: 1.75, feet: 1.45 }, brow: 0.4, smile: -0.4, lid: 0.5, shoulder: 0.225, chestW: 0.215, waist: 0.185, hipW: 0.18, chestD: 0.14, backD: 0.135, upper: 0.068, fore: 0.063, wrist: 0.044, thigh: 0.1, calf: 0.075, neckR: 0.068, hw: 0.158, hh: 0.168, jaw: 0.16, hairStyle: "flat", hairThick: 0.055, hairline: [0.82, 0.6, 0.35], armOut: 0.02, hand: 1.15, shoe: 1.1 },
    palette: {
      skin: SKIN.olive, hair: "#2a2622",
      shirt: (p) => {
        const row = Math.floor(p[1] / 0.07);
        const off = row & 1 ? 0.05 : 0;
        const mortar = p[1] % 0.07 < 0.008 || (p[0] + 1 + off) % 0.1 < 0.008;
        return mortar ? col("#3a3632") : noiseMix("#7f7468", "#9a8e80", 45)(p);
      },
      pants: "#4f4a44", belt: "#2e2a26", shoes: "#3a3632", sole: "#1e1c1a", sleeve: "#7f7468",
    },
    extra(fig) {
      // a golem's armour of rough cut stone
      const stone = noiseMix("#6f675e", "#a0968a", 30);
      const list = [];
      for (const side of [1, -1]) {
        const arm = side > 0 ? "upperarm_L" : "upperarm_R", fore = side > 0 ? "forearm_L" : "forearm_R";
        list.push([[side * 0.25, 1.44, 0], [0.11, 0.075, 0.1], arm]);
        list.push([[side * 0.31, 1.34, 0.03], [0.06, 0.05, 0.06], arm]);
        list.push([[side * 0.19, 1.47, -0.06], [0.06, 0.045, 0.05], "chest"]);
        list.push([[side * 0.3, 0.92, 0.0], [0.075, 0.09, 0.075], fore]);
        list.push([[side * 0.135, 0.55, 0.07], [0.06, 0.06, 0.04], side > 0 ? "shin_L" : "shin_R"]);
      }
      list.push([[0.0, 1.3, -0.15], [0.14, 0.12, 0.06], "chest"]);
      list.push([[0.06, 1.05, -0.14], [0.08, 0.06, 0.05], "spine"]);
      rocks(fig, list, stone, { seed: 9 });
    },
  },
  hipster: {
    shape: { build: { torso: 1.08, arms: 1.1, legs: 1.04 }, brow: 0.05, smile: 0.1, lid: 0.65, shoulder: 0.185, chestW: 0.17, waist: 0.14, hipW: 0.15, thigh: 0.074, calf: 0.052, sleeve: 1.0, hairThick: 0.066 },
    palette: { eyes: "#6a8aa0", skin: SKIN.fair, hair: "#3b2414", shirt: plaid("#b02a2a", "#6e1a1a", "#1e1e1e"), sleeve: plaid("#b02a2a", "#6e1a1a", "#1e1e1e"), pants: "#3d5a80", belt: "#3a2414", shoes: "#5a3418", sole: "#e8e0d0", legs: (p) => (p[1] < 0.2 ? col("#6f8fb5") : col("#3d5a80")) },
    extra(fig) {
      beard(fig, "#3b2414", { length: 0.05 });
      glasses(fig, { colour: "#1a1a1a", metal: false });
      // a top knot over the beanie's crown
      fig.mesh.ellipsoid({ c: [0, fig.crownY(0.1) + 0.005, fig.s.hz - 0.07], r: [0.06, 0.055, 0.06], segU: 14, segV: 10, colour: col("#3b2414"), weights: head });
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.62, 1, v), 0.06 + 0.05 * Math.sin(v * Math.PI) * 0.5 + 0.02 * v), segU: 40, segV: 12, colour: (p) => (p[1] % 0.03 < 0.015 ? col("#d9a441") : col("#c48f30")), weights: head });
    },
  },
  cop: {
    shape: { brow: 0.3, smile: -0.2, lid: 0.4, shoulder: 0.21, chestW: 0.195, waist: 0.17, belly: 0.015, sleeve: 1.12, hairThick: 0.055, armOut: 0.008 },
    palette: { skin: SKIN.tan, hair: "#1a1410", shirt: (p) => (Math.abs(p[0] - 0.1) < 0.05 && Math.abs(p[1] - 1.3) < 0.04 && p[2] > 0.05 ? col("#1a2a4c") : col("#2a4272")), pants: "#1a2640", belt: "#0e0e10", shoes: "#0e0e10", sole: "#0e0e10", sleeve: (p) => (p[1] > 1.25 && p[2] > -0.02 && p[2] < 0.04 ? col("#ffd23f") : col("#2a4272")) },
    extra(fig) {
      const s = fig.s;
      // a peaked police cap with a gold badge
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.6, 1, v), 0.05 + 0.09 * v * v), segU: 40, segV: 12, colour: (p) => (p[1] < fig.headPoint(0.5, 0.68, 0.05)[1] ? col("#0e0e10") : col("#1a2a4c")), weights: head });
      const y = fig.headPoint(0.5, 0.62, 0.05)[1];
      fig.mesh.ellipsoid({ c: [0, y - 0.005, s.hz + s.hd * 0.95 + 0.04], r: [s.hw * 0.8, 0.008, 0.065], rot: [0.25, 0, 0], segU: 24, segV: 6, colour: col("#0e0e10"), weights: head });
      badge(fig, "#ffd23f", [0, fig.crownY(0.1) - 0.04, s.hz + s.hd + 0.035], [0.024, 0.026, 0.01], head);
      badge(fig, "#ffd23f", [0.1, 1.3, s.chestD * 0.95], [0.022, 0.026, 0.008]);
      glasses(fig, { colour: "#c9a24a", dark: true });
      mustache(fig, "#1a1410", 1.1);
      // the duty belt: buckle, pouches, holster, radio on the shoulder
      lumps(fig, [[[0, 0.95, 0.128], [0.03, 0.02, 0.008]]], "#c9ced6", rigid("hips"), true);
      lumps(fig, [[[0.12, 0.94, 0.12], [0.03, 0.03, 0.022]], [[-0.12, 0.94, 0.12], [0.03, 0.03, 0.022]], [[0.2, 0.94, 0.05], [0.025, 0.032, 0.03]]], "#0e0e10", rigid("hips"));
      fig.mesh.ellipsoid({ c: [-0.205, 0.87, 0.02], r: [0.03, 0.08, 0.045], n: 3, segU: 12, segV: 8, colour: col("#0a0a0c"), weights: rigid("thigh_R") });
      fig.mesh.ellipsoid({ c: [-0.12, 1.34, s.chestD * 0.95], r: [0.022, 0.04, 0.014], n: 3, segU: 10, segV: 8, colour: col("#0e0e10"), weights: chest });
    },
  },
  grandpa: {
    shape: { build: { torso: 1.1, arms: 1.12, legs: 1.1, head: 1.1 }, brow: -0.3, smile: 0.8, lid: 0.6, shoulder: 0.19, chestW: 0.18, waist: 0.175, belly: 0.04, chestD: 0.12, sleeve: 0.86, hw: 0.15, hh: 0.175, hz: 0.045, hy: 1.69, jaw: 0.26, hairThick: 0.045, hairline: [0.99, 0.52, 0.32], stoop: 0.05, upper: 0.052, fore: 0.046, thigh: 0.086, calf: 0.062 },
    palette: {
      skin: SKIN.fair, hair: "#6e6a66", brow: "#d8d4ce",
      shirt: (p) => (p[2] > 0.05 && Math.abs(p[0]) < 0.045 && p[1] > 1.22 ? col("#e8e0c8") : Math.abs(p[0]) < 0.01 && p[2] > 0.05 ? col("#3a4628") : col("#6b7b4a")),
      sleeve: "#6b7b4a", pants: "#5a4f44", belt: "#2a221c", shoes: "#3a2a1c", sole: "#1a140e",
    },
    extra(fig) {
      const s = fig.s;
      glasses(fig, { colour: "#c9a24a" });
      mustache(fig, "#e4e0da", 1.35);
      // bushy white tufts over the ears
      for (const side of [1, -1]) clumps(fig, { centre: [side * s.hw * 0.95, s.hy + 0.02, s.hz - 0.05], spread: [0.015, 0.04, 0.04], count: 6, size: 0.03, colour: "#e4e0da", bone: "head", seed: side > 0 ? 5 : 9 });
      for (const [x, y] of [[0, 1.2], [0, 1.11], [0, 1.02]]) lumps(fig, [[[x, y, s.chestD + s.belly * 0.5 + 0.01], [0.011, 0.011, 0.006]]], "#e8d8a0", chest, true);
      // a wooden walking stick in the right hand
      const wood = col("#7a4a24");
      const w = rigid("hand_R");
      fig.mesh.tube({ path: [{ p: [-0.23, 0.74, 0.1], r: 0.015 }, { p: [-0.26, 0.78, 0.07], r: 0.015 }, { p: [-0.3, 0.75, 0.05], r: 0.015 }, { p: [-0.31, 0.6, 0.07], r: 0.014 }, { p: [-0.33, 0.2, 0.13], r: 0.013 }, { p: [-0.335, 0.02, 0.15], r: 0.012 }], seg: 8, colour: (p) => (p[1] < 0.06 ? col("#1a1410") : wood), weights: w });
    },
  },
  zorb: {
    shape: { brow: -0.1, smile: 0.7, lid: 0.3, shoulder: 0.215, chestW: 0.235, waist: 0.235, hipW: 0.2, chestD: 0.17, backD: 0.16, butt: 0.15, belly: 0.06, upper: 0.062, fore: 0.058, wrist: 0.042, thigh: 0.09, calf: 0.07, hw: 0.16, hh: 0.17, hd: 0.165, sleeve: 0.9, hairStyle: "none" },
    palette: { skin: SKIN.light, hair: "#14141a", shirt: (p) => (Math.abs(p[1] - 1.12) < 0.03 ? col("#ffffff") : col("#ff8a1f")), sleeve: (p) => (Math.abs(p[1] - 1.0) < 0.025 ? col("#ffffff") : col("#ff8a1f")), pants: "#ff8a1f", legs: (p) => (Math.abs(p[1] - 0.5) < 0.025 ? col("#ffffff") : col("#ff8a1f")), belt: "#ffffff", shoes: "#ffffff", sole: "#ff8a1f", gloves: "#ffffff" },
    extra(fig) {
      const s = fig.s;
      // a padded helmet around the head, its visor in front
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.1, 1, v), 0.09), segU: 40, segV: 20, colour: (p) => (p[2] > s.hz + 0.06 && p[1] < s.hy + 0.08 && p[1] > s.hy - 0.12 ? col("#3a3a44") : col("#ff8a1f")), weights: head });
      lumps(fig, [[[0, s.hy + 0.02, s.hz + s.hd + 0.005], [0.11, 0.09, 0.02]]], "#22222a", head, true);
    },
  },
  bramble: {
    shape: { brow: 0.45, smile: -0.5, lid: 0.4, shoulder: 0.2, chestW: 0.185, waist: 0.15, sleeve: 0.84, hairThick: 0.165, hairline: [0.74, 0.5, 0.25] },
    palette: { skin: SKIN.olive, hair: "#1c2a12", shirt: noiseMix("#3f6a26", "#5a3a6a", 28), sleeve: noiseMix("#3f6a26", "#5a3a6a", 28), pants: "#2f3a22", belt: "#1a1410", shoes: "#2a2018", sole: "#14100c" },
    extra(fig) {
      // thorny briars winding up the arms and legs, a wreath of them round the head
      for (const side of [1, -1]) {
        vine(fig, { side, limb: "arm", y0: 0.84, y1: 1.4, turns: 2.2, colour: "#7a5a2a", thorn: "#f4ecd0", phase: side });
        vine(fig, { side, limb: "leg", y0: 0.2, y1: 0.9, turns: 2.4, colour: "#7a5a2a", thorn: "#f4ecd0", phase: 2 * side });
      }
      const wreath = [];
      for (let i = 0; i <= 28; i++) {
        const u = i / 28;
        const p = fig.headPoint(u, 0.74 + 0.03 * Math.sin(u * Math.PI * 8), 0.19);
        wreath.push({ p, r: 0.011 });
      }
      fig.mesh.tube({ path: wreath, seg: 6, colour: col("#2a3a16"), weights: head, caps: false });
      for (const [u, v] of [[0.1, 0.8], [0.3, 0.78], [0.45, 0.8], [0.58, 0.77], [0.7, 0.8], [0.9, 0.78]]) {
        const p = fig.headPoint(u, v, 0.23);
        fig.mesh.ellipsoid({ c: p, r: [0.022, 0.016, 0.022], segU: 10, segV: 6, colour: col("#d04a7a"), weights: head });
        fig.mesh.ellipsoid({ c: [p[0], p[1] + 0.012, p[2]], r: [0.007, 0.006, 0.007], segU: 6, segV: 4, colour: col("#ffd23f"), weights: head });
      }
      for (let i = 0; i < 6; i++) leafOut(fig, fig.headPoint(0.05 + i * 0.18, 0.74, 0.2), -Math.PI + (0.05 + i * 0.18) * Math.PI * 2, 0.1, 0.045, "#3a6a22");
      clumps(fig, { centre: [0, 1.42, -0.06], spread: [0.15, 0.03, 0.06], count: 10, size: 0.035, colour: noiseMix("#2a4a16", "#4a6a22", 40), bone: "chest", seed: 13 });
      for (const side of [1, -1]) for (let i = 0; i < 3; i++) fig.mesh.ellipsoid({ c: [side * (0.08 + i * 0.05), 1.41 + (i % 2) * 0.02, 0.07], r: [0.014, 0.014, 0.014], segU: 8, segV: 6, colour: col("#4a1a5a"), weights: chest });
    },
  },
  bodyguard: {
    shape: { build: { torso: 1.24, arms: 1.6, legs: 1.4, hands: 1.7, feet: 1.4 }, brow: 0.4, smile: -0.45, lid: 0.45, shoulder: 0.25, chestW: 0.235, waist: 0.19, hipW: 0.18, chestD: 0.15, backD: 0.135, upper: 0.074, fore: 0.064, wrist: 0.044, thigh: 0.1, calf: 0.074, neckR: 0.078, hw: 0.152, hh: 0.17, hd: 0.16, jaw: 0.12, sleeve: 0.84, hairThick: 0.026, hairline: [0.8, 0.6, 0.35], armOut: 0.03, hand: 1.15, shoe: 1.1 },
    palette: {
      skin: SKIN.deep, hair: "#0e0c0a",
      shirt: (p) => (p[2] > 0.06 && Math.abs(p[0]) < 0.05 + (p[1] - 1.12) * 0.12 && p[1] > 1.12 ? col("#f4f4f4") : col("#16171b")),
      sleeve: "#16171b", pants: "#16171b", belt: "#0a0a0c", shoes: "#0a0a0c", sole: "#0a0a0c",
    },
    extra(fig) {
      tie(fig, "#0a0a0c");
      glasses(fig, { colour: "#0a0a0c", dark: true });
      const s = fig.s;
      // the earpiece and its coiled wire down into the collar
      badge(fig, "#c9ced6", [-s.hw * 0.99, s.hy - 0.02, s.hz - 0.005], [0.01, 0.014, 0.012], head);
      const coil = [];
      for (let i = 0; i <= 24; i++) {
        const t = i / 24, a = t * Math.PI * 10;
        coil.push({ p: [-s.hw * 0.95 + 0.006 * Math.cos(a), s.hy - 0.03 - t * 0.17, s.hz - 0.04 + 0.006 * Math.sin(a) - t * 0.03], r: 0.0035 });
      }
      fig.mesh.tube({ path: coil, seg: 5, colour: col("#d8dce2"), weights: head });
      // lapels over the big chest
      for (const side of [1, -1]) fig.mesh.ellipsoid({ c: [side * 0.085, 1.3, s.chestD - 0.004], r: [0.035, 0.11, 0.012], rot: [0, 0, side * 0.25], segU: 10, segV: 10, colour: col("#202127"), weights: chest });
    },
  },
  boss: {
    shape: { build: { torso: 1.24, arms: 1.3, legs: 1.2 }, brow: 0.25, smile: 0.55, lid: 0.55, shoulder: 0.215, chestW: 0.205, waist: 0.215, hipW: 0.19, belly: 0.12, chestD: 0.135, upper: 0.062, fore: 0.055, thigh: 0.094, neckR: 0.066, hw: 0.155, hh: 0.172, jaw: 0.16, sleeve: 0.84, hairThick: 0.066, hairline: [0.84, 0.6, 0.32], armOut: 0.015 },
    palette: {
      skin: SKIN.light, hair: "#141414",
      shirt: (p) => (p[2] > 0.07 && Math.abs(p[0]) < 0.05 && p[1] > 1.16 ? col("#f4f4f4") : Math.abs((p[0] + 1) % 0.045) < 0.004 ? col("#6a6278") : col("#2e2838")),
      sleeve: "#2e2838", pants: (p) => (Math.abs((p[0] + 1) % 0.045) < 0.004 ? col("#6a6278") : col("#2e2838")), belt: "#0c0c0e", shoes: "#1a0f0a", sole: "#0a0605",
    },
    extra(fig) {
      const s = fig.s;
      tie(fig, "#b3121f");
      badge(fig, "#ffcf3a", [0.285, 0.84, 0.01], [0.034, 0.016, 0.036], rigid("forearm_L"));
      badge(fig, "#ffcf3a", [0.1, 1.3, s.chestD * 0.92], [0.014, 0.014, 0.006]);
      // lapels, a red pocket square, a gold watch chain and a fat cigar
      for (const side of [1, -1]) fig.mesh.ellipsoid({ c: [side * 0.08, 1.3, s.chestD - 0.004], r: [0.035, 0.1, 0.012], rot: [0, 0, side * 0.25], segU: 10, segV: 10, colour: col("#3a3348"), weights: chest });
      fig.mesh.ellipsoid({ c: [0.12, 1.33, s.chestD * 0.95], r: [0.026, 0.018, 0.01], segU: 10, segV: 6, colour: col("#b3121f"), weights: chest });
      fig.mesh.tube({ path: [{ p: [0.1, 1.05, s.chestD + s.belly * 0.5 + 0.005], r: 0.005 }, { p: [0.04, 1.0, s.chestD + s.belly * 0.6 + 0.012], r: 0.005 }, { p: [-0.04, 1.02, s.chestD + s.belly * 0.55 + 0.01], r: 0.005 }], seg: 5, colour: col("#ffcf3a"), weights: rigid("spine"), metal: true });
      const m = fig.headPoint(0.5, 0.29, 0.0);
      fig.mesh.tube({ path: [{ p: [-0.03, m[1], m[2] - 0.01], r: 0.012 }, { p: [-0.06, m[1] - 0.015, m[2] + 0.04], r: 0.012 }, { p: [-0.075, m[1] - 0.022, m[2] + 0.07], r: 0.011 }], seg: 8, colour: (p) => (p[2] > m[2] + 0.064 ? col("#ff6a1a") : col("#5a3418")), weights: offHead });
    },
  },
  rival1: {
    shape: { brow: 0.5, smile: -0.7, lid: 0.4, shoulder: 0.205, chestW: 0.185, waist: 0.145, hipW: 0.155, upper: 0.056, sleeve: 0.84, hairStyle: "flat", hairThick: 0.033, hairline: [0.85, 0.62, 0.38] },
    palette: {
      skin: SKIN.tan, hair: "#121010",
      shirt: (p) => (p[1] > 1.1 && Math.abs(p[1] - 1.1 - Math.abs(p[0]) * 0.9) < 0.03 && p[2] > 0 ? col("#ffffff") : p[1] < 1.1 ? col("#141418") : col("#d3202f")),
      sleeve: (p) => (p[1] > 1.1 ? col("#d3202f") : col("#141418")), pants: "#141418", belt: "#d3202f", shoes: "#d3202f", sole: "#141418", gloves: "#141418",
    },
    extra(fig) {
      const list = [];
      for (let i = 0; i < 6; i++) {
        const v = 0.97 - i * 0.1;
        const b = fig.headPoint(i < 3 ? 0.5 : 0.0, i < 3 ? 0.82 + i * 0.06 : 0.95 - (i - 3) * 0.12, 0.01);
        list.push([b, [0, 0.9, i < 3 ? 0.2 : -0.5], i < 3 ? 0.095 : 0.1, 0.024]);
        void v;
      }
      spikes(fig, list, "#121010", "#d3202f");
      lumps(fig, [[[0.2, 1.38, 0], [0.075, 0.035, 0.075]]], "#9aa3ad", rigid("upperarm_L"), true);
    },
  },
  rival2: {
    shape: { build: { torso: 1.14, arms: 1.12, legs: 1.16 }, brow: 0.3, smile: 0.15, lid: 0.4, shoulder: 0.19, chestW: 0.178, chestD: 0.125, waist: 0.135, hipW: 0.16, upper: 0.05, fore: 0.043, sleeve: 0.84, hw: 0.145, hh: 0.172, hd: 0.158, jaw: 0.34, hairThick: 0.088, hairline: [0.8, 0.5, 0.25] },
    palette: {
      eyes: "#5aa0d8", skin: SKIN.fair, hair: "#1a1420",
      shirt: (p) => (Math.abs(Math.abs(p[0]) - 0.1) < 0.02 && p[1] > 1.0 ? col("#f4f4f4") : col("#1f5fd0")),
      sleeve: (p) => (p[1] < 0.95 ? col("#f4f4f4") : col("#1f5fd0")), pants: "#14213d", belt: "#f4f4f4", shoes: "#f4f4f4", sole: "#1f5fd0", gloves: "#14213d",
    },
    extra(fig) {
      const s = fig.s;
      fig.mesh.tube({ path: [{ p: [0, s.hy + 0.1, s.hz - s.hd - 0.03], r: 0.03 }, { p: [0, s.hy - 0.02, s.hz - s.hd - 0.09], r: 0.035 }, { p: [0, s.hy - 0.18, s.hz - s.hd - 0.08], r: 0.025 }, { p: [0, s.hy - 0.3, s.hz - s.hd - 0.04], r: 0.008 }], seg: 12, colour: col("#1a1420"), weights: head });
      const p = fig.headPoint(0.5, 0.5, 0.0);
      fig.mesh.surface({ fn: (u, v) => { const q = fig.headPoint(lerp(0.36, 0.64, u), lerp(0.45, 0.58, v), 0.03); return q; }, segU: 24, segV: 4, colour: col("#39d0ff"), weights: head, metal: true });
      void p;
    },
  },
};

export function buildCharacter(id) {
  const def = characters[id];
  const fig = new Figure(def.shape, def.palette);
  def.extra?.(fig);
  fig.build();
  fig.mesh.bakeOcclusion({ strength: def.occlusion ?? 0.5, keep: sameClass });
  return fig;
}
