// The nineteen characters: proportions, palette and the pieces that make each one itself.

import { Figure, col, rigid, chain, lerp } from "./body.mjs";

const head = rigid("head");
const chest = rigid("chest");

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

function torsoFn(shirt, { belt, pants, y = 0.975 } = {}) {
  return (fig) => (p) => (p[1] > y ? resolve(shirt, p) : p[1] > 0.925 && belt ? col(belt) : col(pants ?? fig.pants));
}

function resolve(c, p) {
  return typeof c === "function" ? c(p) : col(c);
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
  const s = fig.s;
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
    fig.mesh.tube({ path: [{ p: base, r }, { p: mid, r: r * 0.6 }, { p: end, r: r * 0.05 }], seg: 7, colour: (p) => {
      const d = Math.hypot(p[0] - base[0], p[1] - base[1], p[2] - base[2]) / len;
      return d > 0.7 ? T : C;
    }, weights: bone });
  }
}

function leaf(fig, c, rot, size, colour) {
  fig.mesh.ellipsoid({ c, r: [size * 0.45, 0.006, size], rot, segU: 14, segV: 6, colour: col(colour), weights: head });
}

// Skin tones, all within what recolouring counts as skin.
const SKIN = { fair: "#f0c4a4", light: "#e8b48e", tan: "#d09a70", olive: "#c68c62", brown: "#b07850", deep: "#a36c48" };

export const characters = {
  flint: {
    shape: {},
    palette: { skin: SKIN.light, hair: "#3a2416", shirt: "#2f6fd0", pants: "#27344d", belt: "#1c1c20", shoes: "#f1f1ee", sole: "#7c8694", sleeve: "#2f6fd0" },
    extra(fig) {
      fig.s.sleeve = 1.16;
    },
  },
  kid: {
    shape: { hw: 0.195, hh: 0.205, hd: 0.2, hy: 1.745, hz: 0.02, shoulder: 0.17, chestW: 0.16, waist: 0.14, hipW: 0.145, thigh: 0.07, calf: 0.052, upper: 0.044, fore: 0.04, neckR: 0.045, eyeScale: 1.35, shorts: 0.6, sleeve: 1.2, hairThick: 0.11, hairline: [0.78, 0.6, 0.36] },
    palette: { skin: SKIN.fair, hair: "#5a3418", shirt: stripes("#ffc83d", "#ff6b3d", 0.06), pants: "#3567b5", sock: "#f4f4f4", shoes: "#e23b3b", sole: "#f4f4f4", belt: "#3567b5" },
    extra(fig) {
      cap(fig, { colour: "#2a9d5c", brimColour: "#1e7a46", back: true });
    },
  },
  jogger: {
    shape: { shoulder: 0.19, chestW: 0.172, waist: 0.135, hipW: 0.15, thigh: 0.076, calf: 0.056, sleeve: 0.84, hairThick: 0.077 },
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
    shape: { shoulder: 0.178, chestW: 0.172, chestD: 0.13, waist: 0.128, hipW: 0.168, butt: 0.13, thigh: 0.082, calf: 0.055, upper: 0.045, fore: 0.04, wrist: 0.031, neckR: 0.048, hw: 0.142, hh: 0.172, hd: 0.158, jaw: 0.36, chin: 0.012, sleeve: 0.95, hairThick: 0.11, hairline: [0.82, 0.5, 0.22] },
    palette: { skin: SKIN.tan, hair: "#2a1510", shirt: "#d6457a", pants: "#3b4f7a", belt: "#3b4f7a", shoes: "#6b2a3a", sole: "#3a1a22", lips: "#c0605a" },
    extra(fig) {
      const s = fig.s;
      fig.mesh.ellipsoid({ c: [0, s.hy + 0.02, s.hz - s.hd - 0.05], r: [0.085, 0.095, 0.075], segU: 18, segV: 12, colour: col("#2a1510"), weights: head });
      fig.mesh.loft({ rings: [{ y: 1.38, rx: 0.05, rz: 0.03 }, { y: 1.5, rx: 0.07, rz: 0.04 }, { y: 1.62, rx: 0.08, rz: 0.05 }].map((r) => ({ ...r, z: s.hz - s.hd - 0.08 })), seg: 16, steps: 3, colour: () => col("#2a1510"), weights: head });
      for (const side of [1, -1]) badge(fig, "#ffd23f", [side * s.hw * 0.98, s.hy - 0.06, s.hz - 0.01], [0.008, 0.012, 0.008], head);
    },
  },
  pebble: {
    shape: { shoulder: 0.2, chestW: 0.195, waist: 0.175, hipW: 0.175, chestD: 0.13, backD: 0.13, belly: 0.03, upper: 0.056, fore: 0.05, thigh: 0.088, hw: 0.155, hh: 0.17, hd: 0.165, jaw: 0.2, hairStyle: "flat", hairThick: 0.066 },
    palette: { skin: SKIN.light, hair: "#3b3b40", shirt: noiseMix("#9aa0a8", "#c4c8cc", 18), pants: "#6c7078", belt: "#4a4d54", shoes: "#55585e", sole: "#2e3034" },
    extra(fig) {
      lumps(fig, [[[0.17, 1.4, 0], [0.075, 0.05, 0.07]], [[-0.17, 1.4, 0], [0.075, 0.05, 0.07]], [[0.06, 1.2, 0.12], [0.05, 0.045, 0.02]]], noiseMix("#8a9098", "#b8bcc2", 40), chest);
    },
  },
  mossy: {
    shape: { shoulder: 0.2, chestW: 0.19, waist: 0.155, belly: 0.015, hairThick: 0.154, hairline: [0.74, 0.52, 0.3] },
    palette: { skin: SKIN.tan, hair: noiseMix("#1f3a12", "#2e5518", 50), shirt: noiseMix("#4f7a2a", "#6f9a3a", 35), pants: "#3f3524", belt: "#2a2216", shoes: "#3b2f20", sole: "#1e1810", sleeve: noiseMix("#4f7a2a", "#6f9a3a", 35) },
    extra(fig) {
      const moss = noiseMix("#3d6b1f", "#5f8f2c", 60);
      lumps(fig, [[[0.15, 1.41, 0.02], [0.07, 0.04, 0.08]], [[-0.15, 1.41, 0.02], [0.07, 0.04, 0.08]], [[0.0, 1.43, -0.07], [0.1, 0.04, 0.05]]], moss, chest);
      lumps(fig, [[[0.05, fig.crownY(0.07) - 0.01, fig.s.hz], [0.08, 0.04, 0.08]], [[-0.06, fig.crownY(0.07) - 0.02, fig.s.hz - 0.05], [0.07, 0.035, 0.07]]], moss, head);
    },
  },
  rusty: {
    shape: { shoulder: 0.205, chestW: 0.19, waist: 0.16, upper: 0.056, fore: 0.05, sleeve: 1.2, hairThick: 0.099 },
    palette: {
      skin: SKIN.light, hair: "#2b1a10",
      torso: (p) => (p[1] > 1.2 && p[2] > 0.05 && Math.abs(p[0]) < 0.1 ? col("#8e3a12") : noiseMix("#b04a1a", "#7a2e0e", 22)(p)),
      shirt: "#b04a1a", pants: noiseMix("#a8461a", "#74300f", 25), shoes: "#2d2a28", sole: "#141312", sleeve: "#b04a1a",
    },
    extra(fig) {
      const s = fig.s;
      const y = fig.headPoint(0.5, 0.72, 0.06)[1];
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.7, 0.77, v), 0.07), segU: 40, segV: 4, colour: col("#3a2a20"), weights: head });
      for (const side of [1, -1]) lumps(fig, [[[side * 0.05, y, s.hz + s.hd * 0.93 + 0.05], [0.035, 0.03, 0.02]]], "#c9a36a", head, true);
      lumps(fig, [[[0.07, 1.3, s.chestD - 0.004], [0.012, 0.012, 0.008]], [[-0.07, 1.3, s.chestD - 0.004], [0.012, 0.012, 0.008]], [[0.0, 0.95, 0.115], [0.03, 0.02, 0.01]]], "#9aa3ad", chest, true);
    },
  },
  sprout: {
    shape: { shoulder: 0.19, chestW: 0.175, waist: 0.14, hipW: 0.152, sleeve: 1.22, hairThick: 0.11, hairline: [0.78, 0.56, 0.3] },
    palette: { skin: SKIN.fair, hair: "#1e4d1a", shirt: (p) => (Math.abs(p[0]) < 0.02 && p[2] > 0 ? col("#c7e86a") : col("#5aa83a")), pants: "#6b4a2a", belt: "#3b2a18", shoes: "#4a3420", sole: "#c7e86a", sleeve: "#5aa83a" },
    extra(fig) {
      const top = fig.crownY(0.06);
      const s = fig.s;
      fig.mesh.tube({ path: [{ p: [0, top - 0.02, s.hz], r: 0.008 }, { p: [0.005, top + 0.035, s.hz + 0.01], r: 0.007 }, { p: [0.01, top + 0.065, s.hz], r: 0.006 }], seg: 6, colour: col("#3f8a2a"), weights: head });
      leaf(fig, [0.045, top + 0.068, s.hz], [0, 0, 0.5], 0.055, "#6ccf3f");
      leaf(fig, [-0.032, top + 0.064, s.hz + 0.01], [0, 0.6, -0.5], 0.045, "#4fb02f");
    },
  },
  quill: {
    shape: { shoulder: 0.19, chestW: 0.178, waist: 0.14, sleeve: 0.86, hairThick: 0.11, hairline: [0.78, 0.55, 0.3] },
    palette: { skin: SKIN.brown, hair: "#241a14", shirt: "#5a3d8a", pants: "#2a2a33", belt: "#14141a", shoes: "#e0e0dc", sole: "#5a3d8a", sleeve: "#5a3d8a" },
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
    shape: { shoulder: 0.215, chestW: 0.205, waist: 0.175, hipW: 0.175, chestD: 0.13, backD: 0.13, upper: 0.06, fore: 0.055, wrist: 0.04, thigh: 0.092, calf: 0.068, neckR: 0.065, hw: 0.155, hh: 0.165, jaw: 0.18, hairStyle: "flat", hairThick: 0.055, hairline: [0.82, 0.6, 0.35] },
    palette: {
      skin: SKIN.olive, hair: "#2a2622",
      shirt: (p) => {
        const row = Math.floor(p[1] / 0.07);
        const off = row & 1 ? 0.05 : 0;
        const mortar = p[1] % 0.07 < 0.008 || (p[0] + 1 + off) % 0.1 < 0.008;
        return mortar ? col("#4a4540") : noiseMix("#8f8478", "#a89c8e", 45)(p);
      },
      pants: "#4f4a44", belt: "#2e2a26", shoes: "#3a3632", sole: "#1e1c1a", sleeve: "#8f8478",
    },
    extra(fig) {
      lumps(fig, [[[0.19, 1.38, 0], [0.08, 0.06, 0.08]], [[-0.19, 1.38, 0], [0.08, 0.06, 0.08]]], noiseMix("#7d7368", "#a0958a", 30), chest);
    },
  },
  hipster: {
    shape: { shoulder: 0.185, chestW: 0.17, waist: 0.14, hipW: 0.15, thigh: 0.074, calf: 0.052, sleeve: 1.0, hairThick: 0.066 },
    palette: { skin: SKIN.fair, hair: "#3b2414", shirt: plaid("#b02a2a", "#6e1a1a", "#1e1e1e"), sleeve: plaid("#b02a2a", "#6e1a1a", "#1e1e1e"), pants: "#3d5a80", belt: "#3a2414", shoes: "#5a3418", sole: "#e8e0d0", legs: (p) => (p[1] < 0.2 ? col("#6f8fb5") : col("#3d5a80")) },
    extra(fig) {
      beard(fig, "#3b2414", { length: 0.035 });
      glasses(fig, { colour: "#1a1a1a", metal: false });
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.62, 1, v), 0.06 + 0.05 * Math.sin(v * Math.PI) * 0.5 + 0.02 * v), segU: 40, segV: 12, colour: (p) => (p[1] % 0.03 < 0.015 ? col("#d9a441") : col("#c48f30")), weights: head });
    },
  },
  cop: {
    shape: { shoulder: 0.205, chestW: 0.19, waist: 0.16, belly: 0.012, sleeve: 1.12, hairThick: 0.055 },
    palette: { skin: SKIN.tan, hair: "#1a1410", shirt: "#22355e", pants: "#1a2640", belt: "#0e0e10", shoes: "#0e0e10", sole: "#0e0e10", sleeve: "#22355e" },
    extra(fig) {
      const s = fig.s;
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.62, 1, v), 0.05 + 0.06 * v * v), segU: 40, segV: 12, colour: col("#1a2640"), weights: head });
      const y = fig.headPoint(0.5, 0.64, 0.05)[1];
      fig.mesh.ellipsoid({ c: [0, y - 0.005, s.hz + s.hd * 0.95 + 0.035], r: [s.hw * 0.8, 0.007, 0.06], segU: 24, segV: 6, colour: col("#0e0e10"), weights: head });
      badge(fig, "#ffd23f", [0, fig.crownY(0.08) - 0.03, s.hz + s.hd + 0.02], [0.02, 0.022, 0.008], head);
      badge(fig, "#ffd23f", [0.09, 1.28, s.chestD * 0.92], [0.02, 0.024, 0.008]);
      mustache(fig, "#1a1410", 1.1);
      lumps(fig, [[[0, 0.95, 0.118], [0.03, 0.02, 0.008]]], "#c9ced6", rigid("hips"), true);
    },
  },
  grandpa: {
    shape: { shoulder: 0.18, chestW: 0.175, waist: 0.165, belly: 0.03, chestD: 0.12, sleeve: 0.86, hw: 0.148, hh: 0.175, jaw: 0.28, hairThick: 0.048, hairline: [0.99, 0.5, 0.3] },
    palette: { skin: SKIN.fair, hair: "#6e6a66", brow: "#8a8682", shirt: (p) => (Math.abs(p[0]) < 0.012 && p[2] > 0.05 ? col("#e8d8a0") : col("#6b7b4a")), sleeve: "#6b7b4a", pants: "#5a4f44", belt: "#2a221c", shoes: "#3a2a1c", sole: "#1a140e" },
    extra(fig) {
      glasses(fig, { colour: "#c9a24a" });
      mustache(fig, "#d8d4ce", 1.2);
      const s = fig.s;
      for (const [x, y] of [[0, 1.22], [0, 1.14], [0, 1.06]]) lumps(fig, [[[x, y, s.chestD + s.belly * 0.5 + 0.003], [0.01, 0.01, 0.006]]], "#e8d8a0", chest, true);
    },
  },
  zorb: {
    shape: { shoulder: 0.215, chestW: 0.235, waist: 0.235, hipW: 0.2, chestD: 0.17, backD: 0.16, butt: 0.15, belly: 0.06, upper: 0.062, fore: 0.058, wrist: 0.042, thigh: 0.09, calf: 0.07, hw: 0.16, hh: 0.17, hd: 0.165, sleeve: 0.9, hairStyle: "none" },
    palette: { skin: SKIN.light, hair: "#14141a", shirt: (p) => (Math.abs(p[1] - 1.12) < 0.03 ? col("#ffffff") : col("#ff8a1f")), sleeve: (p) => (Math.abs(p[1] - 1.0) < 0.025 ? col("#ffffff") : col("#ff8a1f")), pants: "#ff8a1f", legs: (p) => (Math.abs(p[1] - 0.5) < 0.025 ? col("#ffffff") : col("#ff8a1f")), belt: "#ffffff", shoes: "#ffffff", sole: "#ff8a1f", gloves: "#ffffff" },
    extra(fig) {
      const s = fig.s;
      // a padded helmet around the head, its visor in front
      fig.mesh.surface({ fn: (u, v) => fig.headPoint(u, lerp(0.1, 1, v), 0.09), segU: 40, segV: 20, colour: (p) => (p[2] > s.hz + 0.06 && p[1] < s.hy + 0.08 && p[1] > s.hy - 0.12 ? col("#3a3a44") : col("#ff8a1f")), weights: head });
      lumps(fig, [[[0, s.hy + 0.02, s.hz + s.hd + 0.005], [0.11, 0.09, 0.02]]], "#22222a", head, true);
    },
  },
  bramble: {
    shape: { shoulder: 0.195, chestW: 0.18, waist: 0.145, sleeve: 0.84, hairThick: 0.165, hairline: [0.74, 0.5, 0.25] },
    palette: { skin: SKIN.olive, hair: "#1c2a12", shirt: noiseMix("#2f4a1f", "#4a3a5a", 28), sleeve: noiseMix("#2f4a1f", "#4a3a5a", 28), pants: "#2a3320", belt: "#1a1410", shoes: "#2a2018", sole: "#14100c" },
    extra(fig) {
      const list = [];
      for (let i = 0; i < 10; i++) {
        const side = i % 2 ? 1 : -1;
        const y = 0.9 + i * 0.05;
        list.push([[side * (0.26 + (y < 1.05 ? 0.02 : 0)), y, (i % 3) * 0.015], [side * 0.8, 0.3, 0.5], 0.045, 0.01]);
      }
      spikes(fig, list, "#2a1e14", "#d06a8a", rigid("chest"));
      for (const [u, v] of [[0.1, 0.9], [0.3, 0.95], [0.7, 0.95], [0.9, 0.9], [0.5, 0.98]]) {
        const p = fig.headPoint(u, v, 0.075);
        fig.mesh.ellipsoid({ c: p, r: [0.02, 0.012, 0.02], segU: 10, segV: 6, colour: col("#d06a8a"), weights: head });
      }
    },
  },
  bodyguard: {
    shape: { shoulder: 0.23, chestW: 0.215, waist: 0.175, hipW: 0.17, chestD: 0.135, backD: 0.125, upper: 0.064, fore: 0.056, wrist: 0.04, thigh: 0.09, calf: 0.066, neckR: 0.068, hw: 0.152, hh: 0.17, hd: 0.16, jaw: 0.16, sleeve: 0.84, hairThick: 0.026, hairline: [0.8, 0.6, 0.35] },
    palette: {
      skin: SKIN.deep, hair: "#0e0c0a",
      shirt: (p) => (p[2] > 0.06 && Math.abs(p[0]) < 0.055 - (1.4 - p[1]) * 0.0 && p[1] > 1.12 ? col("#f4f4f4") : col("#16171b")),
      sleeve: "#16171b", pants: "#16171b", belt: "#0a0a0c", shoes: "#0a0a0c", sole: "#0a0a0c",
    },
    extra(fig) {
      tie(fig, "#0a0a0c");
      glasses(fig, { colour: "#0a0a0c", dark: true });
      badge(fig, "#c9ced6", [-fig.s.hw * 0.99, fig.s.hy - 0.02, fig.s.hz - 0.005], [0.008, 0.012, 0.01], head);
    },
  },
  boss: {
    shape: { shoulder: 0.21, chestW: 0.2, waist: 0.185, hipW: 0.175, belly: 0.05, chestD: 0.13, upper: 0.058, fore: 0.051, thigh: 0.088, neckR: 0.062, hw: 0.152, hh: 0.172, jaw: 0.22, sleeve: 0.84, hairThick: 0.066, hairline: [0.84, 0.6, 0.32] },
    palette: {
      skin: SKIN.light, hair: "#141414",
      shirt: (p) => (p[2] > 0.07 && Math.abs(p[0]) < 0.05 && p[1] > 1.16 ? col("#f4f4f4") : Math.abs((p[0] + 1) % 0.045) < 0.004 ? col("#3a3d46") : col("#24262d")),
      sleeve: "#24262d", pants: (p) => (Math.abs((p[0] + 1) % 0.045) < 0.004 ? col("#3a3d46") : col("#24262d")), belt: "#0c0c0e", shoes: "#1a0f0a", sole: "#0a0605",
    },
    extra(fig) {
      tie(fig, "#b3121f");
      badge(fig, "#ffcf3a", [0.285, 0.84, 0.01], [0.034, 0.016, 0.036], rigid("forearm_L"));
      badge(fig, "#ffcf3a", [0.1, 1.3, fig.s.chestD * 0.9], [0.014, 0.014, 0.006]);
    },
  },
  rival1: {
    shape: { shoulder: 0.205, chestW: 0.185, waist: 0.145, hipW: 0.155, upper: 0.056, sleeve: 0.84, hairStyle: "flat", hairThick: 0.033, hairline: [0.85, 0.62, 0.38] },
    palette: {
      skin: SKIN.tan, hair: "#121010",
      shirt: (p) => (p[1] > 1.1 && Math.abs(p[1] - 1.1 - Math.abs(p[0]) * 0.9) < 0.03 && p[2] > 0 ? col("#ffffff") : p[1] < 1.1 ? col("#141418") : col("#d3202f")),
      sleeve: (p) => (p[1] > 1.1 ? col("#d3202f") : col("#141418")), pants: "#141418", belt: "#d3202f", shoes: "#d3202f", sole: "#141418", gloves: "#141418",
    },
    extra(fig) {
      const s = fig.s;
      const list = [];
      for (let i = 0; i < 6; i++) {
        const v = 0.97 - i * 0.1;
        const b = fig.headPoint(i < 3 ? 0.5 : 0.0, i < 3 ? 0.82 + i * 0.06 : 0.95 - (i - 3) * 0.12, 0.01);
        list.push([b, [0, 0.9, i < 3 ? 0.2 : -0.5], 0.09, 0.02]);
        void v;
      }
      spikes(fig, list, "#121010", "#d3202f");
      lumps(fig, [[[0.2, 1.38, 0], [0.075, 0.035, 0.075]]], "#9aa3ad", rigid("upperarm_L"), true);
    },
  },
  rival2: {
    shape: { shoulder: 0.19, chestW: 0.178, chestD: 0.125, waist: 0.135, hipW: 0.16, upper: 0.05, fore: 0.043, sleeve: 0.84, hw: 0.145, hh: 0.172, hd: 0.158, jaw: 0.34, hairThick: 0.088, hairline: [0.8, 0.5, 0.25] },
    palette: {
      skin: SKIN.fair, hair: "#1a1420",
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
  return fig;
}
