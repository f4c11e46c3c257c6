// The shared humanoid: torso, legs, arms, hands, neck, head with face and hair,
// shaped by a few proportions and coloured by a character's palette.

import { Mesh, chain, rigid, srgbHex, lerp, smooth, rotate, add } from "./kit.mjs";
import { isSkinTone, luminance } from "../../ui/src/cosmetics/colour.js";

export const defaults = {
  hipW: 0.165, waist: 0.15, chestW: 0.19, shoulder: 0.205, chestD: 0.125, backD: 0.115, butt: 0.125, belly: 0,
  thigh: 0.094, calf: 0.07, ankle: 0.048, upper: 0.06, fore: 0.053, wrist: 0.039, neckR: 0.057,
  hw: 0.153, hh: 0.18, hd: 0.165, hy: 1.705, hz: 0.012, jaw: 0.32, chin: 0.02, eyeScale: 1.1,
  armOut: 0, stoop: 0, hand: 1, shoe: 1,
  sleeve: 1.18, shorts: 0, hairStyle: "short", hairThick: 0.13, hairline: [0.76, 0.5, 0.26],
  // the face's expression: brow tilt (+ stern), mouth curve (+ smile), upper lid cover (0 to 1)
  brow: 0, smile: 0.3, lid: 0.35,
};

// Stylised proportions over a character's own measurements: a broader chest and
// shoulders, sturdier limbs, big hands and feet and a larger head, so that a figure
// fills its card. `build` in a character's shape scales each group on its own.
const heroic = { torso: 1.3, arms: 1.35, legs: 1.22, hands: 1.4, feet: 1.3, head: 1.15 };

function stylise(s) {
  const k = { ...heroic, ...s.build };
  const out = { ...s };
  for (const key of ["shoulder", "chestW"]) out[key] = s[key] * k.torso;
  for (const key of ["chestD", "backD"]) out[key] = s[key] * (1 + (k.torso - 1) * 0.7);
  out.waist = s.waist * (1 + (k.torso - 1) * 0.5);
  for (const key of ["thigh", "calf", "ankle"]) out[key] = s[key] * k.legs;
  for (const key of ["upper", "fore", "wrist"]) out[key] = s[key] * k.arms;
  out.neckR = s.neckR * (1 + (k.arms - 1) * 0.5);
  out.hand = s.hand * k.hands;
  out.shoe = s.shoe * k.feet;
  out.hw = s.hw * k.head;
  out.hd = s.hd * (1 + (k.head - 1) * 0.8);
  out.hh = s.hh * (1 + (k.head - 1) * 0.5);
  // the taller head grows downwards, so the crown stays at the character's height
  out.hy = s.hy - (out.hh - s.hh) * (1 + s.hairThick);
  out.armOut = s.armOut + (k.torso - 1) * 0.16;
  out.eyeScale = s.eyeScale * (1 + (k.head - 1) * 1.5);
  return out;
}

// Shading that may darken a colour but never carries it across what recolouring
// tells apart (skin or not, dark or not).
export function sameClass(a, b) {
  return isSkinTone(...a) === isSkinTone(...b) && luminance(...a) < 0.3 === luminance(...b) < 0.3;
}

function shaded(colour, shade) {
  return (p, n) => {
    let c = colour;
    while (typeof c === "function") c = c(p, n);
    const f = shade(p, n);
    if (f >= 1) return c;
    const d = c.map((v) => v * f);
    return sameClass(c, d) ? d : c;
  };
}

const bump = (v, at, w) => Math.exp(-(((v - at) / w) ** 2));

export const legX = (y) => (y >= 0.51 ? lerp(0.1307, 0.1187, (y - 0.51) / 0.45) : lerp(0.1387, 0.1307, (y - 0.16) / 0.35));
export const armX = (y) => (y >= 1.05 ? lerp(0.2634, 0.246, (y - 1.05) / 0.29) : lerp(0.2789, 0.2634, (y - 0.791) / 0.2595));
const sideBone = (name, s) => `${name}_${s > 0 ? "L" : "R"}`;

export function col(hex) {
  return Array.isArray(hex) ? hex : srgbHex(hex);
}

export class Figure {
  constructor(shape, palette) {
    this.s = stylise({ ...defaults, ...shape });
    this.c = Object.fromEntries(Object.entries(palette).map(([k, v]) => [k, typeof v === "function" ? v : col(v)]));
    this.mesh = new Mesh();
  }

  paint(key, fallback) {
    const v = this.c[key] ?? this.c[fallback];
    return v;
  }

  build() {
    this.torso();
    for (const side of [1, -1]) {
      this.leg(side);
      this.foot(side);
      this.arm(side);
      this.hand(side);
    }
    this.neck();
    this.head();
    this.face();
    this.hair();
    return this;
  }

  torso() {
    const s = this.s;
    // The pelvis swallows the tops of the thighs, so no seam shows at the hips.
    const pelvis = (y, f) => Math.max(s.hipW * f, legX(y) + s.thigh * 0.93);
    const rings = [
      { y: 0.82, rx: pelvis(0.82, 0.8) * 0.82, rzf: Math.max(0.1, s.thigh * 1.05), rzb: Math.max(0.1, s.thigh * 1.1) },
      { y: 0.88, rx: pelvis(0.88, 0.98), rzf: 0.112, rzb: s.butt },
      { y: 0.95, rx: pelvis(0.95, 1), rzf: 0.112 + s.belly * 0.5, rzb: s.butt * 0.95 },
      { y: 1.03, rx: s.waist, rzf: 0.108 + s.belly, rzb: 0.1 },
      { y: 1.13, rx: (s.waist + s.chestW) / 2, rzf: 0.112 + s.belly * 0.6, rzb: 0.104 },
      { y: 1.24, rx: s.chestW, rzf: s.chestD, rzb: s.backD },
      { y: 1.33, rx: s.shoulder, rzf: s.chestD * 0.9, rzb: s.backD },
      { y: 1.4, rx: s.shoulder * 0.88, rzf: s.chestD * 0.74, rzb: s.backD * 0.84 },
      { y: 1.45, rx: s.shoulder * 0.56, rzf: 0.075, rzb: 0.075 },
      { y: 1.48, rx: s.neckR * 1.3, rz: s.neckR * 1.2 },
    ].map((r) => ({ ...r, n: 2.3, z: (r.z ?? 0) + this.stoopZ(r.y) }));
    const upper = this.c.torso ?? ((p) => (p[1] > 0.975 ? this.c.shirt : p[1] > 0.925 ? this.c.belt ?? this.c.pants : this.c.pants));
    // creases from the armpits, cloth bunched over the belt, side seams
    const folds = (p) => {
      const side = Math.abs(p[0]) / Math.max(0.01, s.chestW);
      const crease = p[1] > 1.05 && p[1] < 1.3 ? bump(side, 0.72 + (1.3 - p[1]) * 0.6, 0.05) * 0.12 : 0;
      const bunch = bump(p[1], 1.0, 0.025) * (0.5 + 0.5 * Math.sin(p[0] * 60)) * 0.14;
      const seam = Math.abs(p[2] - this.stoopZ(p[1])) < 0.008 && p[1] > 0.98 ? 0.16 : 0;
      return 1 - crease - bunch - seam;
    };
    this.mesh.loft({
      rings, seg: 40, steps: 5, capTop: 0.25, capBottom: 0.3,
      colour: shaded(typeof upper === "function" ? upper : () => upper, folds),
      weights: chain([["neck", 1.445], ["chest", 1.13], ["spine", 0.97], ["hips", -9]], 0.045),
    });
    this.collar();
    this.belt(pelvis);
  }

  collar() {
    const s = this.s;
    const c = this.c.collar ?? this.c.neck ?? this.c.shirt;
    if (!c || this.c.collar === null) return;
    const path = Array.from({ length: 25 }, (_, i) => {
      const a = (i / 24) * Math.PI * 2;
      return { p: [s.neckR * 1.32 * Math.cos(a), 1.452 - 0.012 * Math.max(0, Math.sin(a)), -0.005 + this.stoopZ(1.45) + s.neckR * 1.25 * Math.sin(a)], r: 0.014 };
    });
    this.mesh.tube({ path, seg: 7, colour: shaded(c, (p) => (p[1] > 1.455 ? 0.9 : 1)), weights: rigid("chest"), caps: false });
  }

  belt(pelvis) {
    const s = this.s;
    const c = this.c.belt;
    if (!c || this.c.torso) return;
    const y = 0.95;
    const rx = pelvis(y, 1) + 0.008, rzf = 0.112 + s.belly * 0.5 + 0.008, rzb = s.butt * 0.95 + 0.008;
    const path = Array.from({ length: 33 }, (_, i) => {
      const a = (i / 32) * Math.PI * 2 + Math.PI / 2;
      const sn = Math.sin(a);
      return { p: [rx * Math.cos(a), y, (sn > 0 ? rzf : rzb) * sn], r: 0.012, ry: 0.022 };
    });
    this.mesh.tube({ path, seg: 8, colour: c, weights: rigid("hips"), caps: false });
    this.mesh.ellipsoid({ c: [0, y, rzf + 0.008], r: [0.032, 0.026, 0.008], n: 4, segU: 12, segV: 6, colour: this.c.buckle ?? col("#c9ced6"), weights: rigid("hips"), occlude: false });
  }

  leg(side) {
    const s = this.s;
    const ys = [0.1, 0.16, 0.3, 0.4, 0.51, 0.65, 0.82, 0.95, 1.0];
    const rs = [s.ankle, s.ankle * 1.05, s.calf * 0.95, s.calf, s.calf * 0.9, s.thigh * 0.86, s.thigh * 0.97, s.thigh, s.thigh * 0.9];
    const rings = ys.map((y, i) => ({
      y, x: side * legX(y), z: y < 0.6 && y > 0.4 ? 0.008 : 0,
      rx: rs[i], rzf: rs[i] * (y < 0.45 && y > 0.2 ? 0.92 : 1), rzb: rs[i] * (y < 0.45 && y > 0.2 ? 1.12 : 1),
    }));
    const legColour = this.c.legs ?? ((p) => (p[1] > s.shorts ? this.c.pants : this.c.sock ?? this.c.skin));
    // knee creases, cloth bunched over the shoe and an outer seam
    const folds = (p) => {
      const c = this.legAxis(side, p[1]);
      const a = Math.atan2(p[2] - c[2], (p[0] - c[0]) * side);
      const knee = bump(p[1], 0.53, 0.05) * (0.5 + 0.5 * Math.sin(p[1] * 150 + a * 2)) * 0.16;
      const ankle = bump(p[1], 0.2, 0.04) * (0.5 + 0.5 * Math.sin(p[1] * 190)) * 0.14;
      const seam = Math.abs(a) < 0.09 && p[1] > 0.15 ? 0.14 : 0;
      return 1 - knee - ankle - seam;
    };
    this.mesh.loft({
      rings, seg: 24, steps: 4, capTop: 0.4, capBottom: 0.5, colour: shaded(legColour, folds),
      weights: chain([["hips", 0.985], [sideBone("thigh", side), 0.51], [sideBone("shin", side), 0.16], [sideBone("foot", side), -9]], 0.04),
    });
  }

  foot(side) {
    const sole = this.c.sole ?? col("#e8e8e4");
    const shoe = this.c.shoes;
    this.mesh.ellipsoid({
      c: [side * 0.1387, 0.058, 0.045], r: [0.06 * this.s.shoe, 0.072, 0.135 * this.s.shoe], n: 2.5, segU: 28, segV: 16,
      tf: (p) => [p[0], Math.max(p[1], 0.004), p[2]],
      colour: (p) => (p[1] < 0.022 ? sole : typeof shoe === "function" ? shoe(p) : shoe),
      weights: rigid(sideBone("foot", side)),
    });
    // a sole that stands out round the shoe, thicker under the heel
    this.mesh.ellipsoid({
      c: [side * 0.1387, 0.014, 0.045], r: [0.066 * this.s.shoe, 0.016, 0.143 * this.s.shoe], n: 3, segU: 28, segV: 6,
      tf: (p) => [p[0], Math.max(p[1], 0.002), p[2]], colour: sole, weights: rigid(sideBone("foot", side)), occlude: false,
    });
  }

  arm(side) {
    const s = this.s;
    const ys = [0.8, 0.92, 1.0, 1.06, 1.18, 1.3, 1.38];
    const rs = [s.wrist, s.fore * 0.9, s.fore, s.fore * 0.93, s.upper, s.upper * 1.08, s.upper];
    const rings = ys.map((y, i) => ({ y, x: side * (armX(y) + s.armOut * (1.1 - (y - 0.8) / 0.58 * 0.4)), z: this.stoopZ(y) * 0.8, rx: rs[i], rzf: rs[i] * 1.1, rzb: rs[i] * 1.1 }));
    const sleeve = this.c.sleeve ?? this.c.shirt;
    const armColour = this.c.arms ?? ((p) => (p[1] > s.sleeve ? (typeof sleeve === "function" ? sleeve(p) : sleeve) : this.c.skin));
    // a hem at the end of the sleeve and creases inside the elbow
    const folds = (p) => {
      const hem = p[1] > s.sleeve && p[1] < s.sleeve + 0.014 ? 0.18 : 0;
      const elbow = p[1] > s.sleeve ? bump(p[1], 1.05, 0.03) * (0.5 + 0.5 * Math.sin(p[1] * 200)) * 0.14 : 0;
      return 1 - hem - elbow;
    };
    this.mesh.loft({
      rings, seg: 22, steps: 5, capTop: 0.8, capBottom: 0.3, colour: shaded(armColour, folds),
      weights: chain([["chest", 1.55], [sideBone("upperarm", side), 1.05], [sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.03),
    });
  }

  // A palm, four fingers held together and a thumb in front, curled a little
  // towards the thigh.
  hand(side) {
    const hc = this.c.gloves ?? this.c.skin;
    const x = side * (0.284 + this.s.armOut * 1.1);
    const k = this.s.hand;
    const top = 0.81, knuckle = top - 0.1 * k;
    const rings = [
      { y: knuckle - 0.008 * k, rx: 0.018, rzf: 0.036, rzb: 0.036 },
      { y: knuckle + 0.02 * k, rx: 0.022, rzf: 0.041, rzb: 0.04 },
      { y: top - 0.05 * k, rx: 0.024, rzf: 0.04, rzb: 0.038 },
      { y: top - 0.015 * k, rx: 0.024, rzf: 0.033, rzb: 0.032 },
      { y: top + 0.005, rx: 0.027, rzf: 0.032, rzb: 0.032 },
    ].map((r) => ({ ...r, x, z: 0.004, rx: r.rx * k, rzf: r.rzf * k, rzb: r.rzb * k }));
    const w = chain([[sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.015);
    this.mesh.loft({ rings, seg: 18, steps: 3, capTop: 0.2, capBottom: 0.5, colour: () => hc, weights: w });
    const fingers = [[0.026, 0.078], [0.009, 0.088], [-0.009, 0.083], [-0.025, 0.068]];
    for (const [z, len] of fingers) {
      const z0 = 0.004 + z * k, L = len * k, r = 0.0105 * k, y0 = knuckle + 0.01 * k;
      const path = [
        { p: [x, y0, z0], r },
        { p: [x - side * 0.004 * k, y0 - L * 0.45, z0 + 0.002], r: r * 0.95 },
        { p: [x - side * 0.013 * k, y0 - L * 0.85, z0 + 0.004], r: r * 0.85 },
        { p: [x - side * 0.02 * k, y0 - L, z0 + 0.004], r: r * 0.45 },
      ];
      this.mesh.tube({ path, seg: 8, colour: hc, weights: w });
    }
    const tb = [x - side * 0.012 * k, top - 0.045 * k, 0.004 + 0.03 * k];
    this.mesh.tube({
      path: [
        { p: tb, r: 0.013 * k },
        { p: add(tb, [-side * 0.008 * k, -0.03 * k, 0.018 * k]), r: 0.012 * k },
        { p: add(tb, [-side * 0.016 * k, -0.058 * k, 0.024 * k]), r: 0.006 * k },
      ],
      seg: 8, colour: hc, weights: w,
    });
  }

  neck() {
    const s = this.s;
    const rings = [1.38, 1.47, 1.56, 1.63].map((y, i) => ({ y, z: -0.005 + i * 0.004 + this.stoopZ(y), rx: s.neckR * [1.1, 1, 0.96, 0.92][i] }));
    const nc = this.c.neck ?? this.c.skin;
    this.mesh.loft({ rings, seg: 20, steps: 3, capTop: 0, capBottom: 0, colour: typeof nc === "function" ? nc : () => nc, weights: chain([["head", 1.575], ["neck", 1.44], ["chest", -9]], 0.025) });
  }

  // Skin weights and centre lines of the limbs, for parts that wrap around them.
  armWeights(side) {
    return chain([["chest", 1.55], [sideBone("upperarm", side), 1.05], [sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.03);
  }

  legWeights(side) {
    return chain([["hips", 0.985], [sideBone("thigh", side), 0.51], [sideBone("shin", side), 0.16], [sideBone("foot", side), -9]], 0.04);
  }

  armAxis(side, y) {
    return [side * (armX(y) + this.s.armOut * (1.1 - ((y - 0.8) / 0.58) * 0.4)), y, this.stoopZ(y) * 0.8];
  }

  armRadius(y) {
    const s = this.s;
    return y > 1.06 ? s.upper : y > 0.92 ? s.fore : lerp(s.wrist, s.fore * 0.9, (y - 0.8) / 0.12);
  }

  legAxis(side, y) {
    return [side * legX(y), y, y < 0.6 && y > 0.4 ? 0.008 : 0];
  }

  legRadius(y) {
    const s = this.s;
    return y > 0.65 ? s.thigh * 0.95 : y > 0.3 ? s.calf : s.ankle * 1.05;
  }

  // A stooped back carries the shoulders and neck forward.
  stoopZ(y) {
    return this.s.stoop * smooth((y - 1.1) / 0.5);
  }

  // Point of the head surface: u around (0 at the back, 0.5 at the front), v from chin to crown.
  headPoint(u, v, grow = 0) {
    const s = this.s;
    const p = Math.PI * (1 - v);
    const a = u * Math.PI * 2 - Math.PI / 2;
    const sp = Math.sin(p), cp = Math.cos(p), sa = Math.sin(a);
    const lower = Math.max(0, -cp);
    let x = s.hw * sp * Math.cos(a) * (1 - s.jaw * Math.pow(lower, 1.6));
    let z = s.hd * sp * sa;
    if (sa > 0) z = z * 0.93 + s.chin * Math.pow(lower, 2) * sa;
    else if (cp > 0) z *= 1 + 0.06 * cp;
    let y = s.hh * cp;
    const g = 1 + grow;
    return [x * g, s.hy + y * g, s.hz + z * g];
  }

  // The u at which the front of the head reaches x at height v.
  frontU(x, v) {
    let lo = 0.25, hi = 0.5;
    for (let i = 0; i < 30; i++) {
      const m = (lo + hi) / 2;
      if (Math.abs(this.headPoint(m, v)[0]) > Math.abs(x)) lo = m;
      else hi = m;
    }
    const u = (lo + hi) / 2;
    return x >= 0 ? 1 - u : u;
  }

  head() {
    const skin = this.c.skin;
    this.mesh.surface({ fn: (u, v) => this.headPoint(u, v), segU: 42, segV: 30, colour: this.c.face ?? skin, weights: rigid("head") });
    const s = this.s;
    this.mesh.occluder([0, s.hy, s.hz], Math.min(s.hw, s.hh, s.hd) * 0.95);
    for (const side of [1, -1]) {
      this.mesh.ellipsoid({
        c: [side * s.hw * 0.97, s.hy - 0.012, s.hz - 0.012], r: [0.016, 0.038 * s.eyeScale ** 0.3, 0.026], segU: 14, segV: 10,
        colour: skin, weights: rigid("head"),
      });
    }
  }

  // Eyes with whites, irises, pupils, a glint and an upper lid, brows, nose and a
  // mouth, set by the character's expression (brow, smile, lid).
  face() {
    const s = this.s;
    const at = (x, v, dz = 0) => {
      const p = this.headPoint(this.frontU(x, v), v);
      return [x, p[1], p[2] + dz];
    };
    const e = s.eyeScale;
    const head = rigid("head");
    const white = col("#f4f3ee");
    // a hazel that counts as skin tone: outfits repaint dark parts of the head in
    // their hair colour, and eyes without a dark iris keep their look in them
    const iris = this.c.eyes ?? col("#9a6a48");
    const pupil = col("#0c0806");
    const lidColour = this.c.lid ?? this.c.skin.map((v) => v * 0.9);
    const lash = this.c.lash ?? col("#1c1210");
    for (const side of [1, -1]) {
      const ex = side * s.hw * 0.39;
      const ec = at(ex, 0.49, -0.011);
      const rw = [0.031 * e, 0.026 * e, 0.015];
      this.mesh.ellipsoid({ c: ec, r: rw, segU: 16, segV: 10, colour: white, weights: head, occlude: false });
      const ic = add(ec, [side * -0.004, -0.001, 0.011]);
      this.mesh.ellipsoid({ c: ic, r: [0.0165 * e, 0.0185 * e, 0.006], segU: 14, segV: 8, colour: iris, weights: head, occlude: false });
      this.mesh.ellipsoid({ c: add(ic, [0, 0, 0.004]), r: [0.0085 * e, 0.0095 * e, 0.004], segU: 10, segV: 6, colour: pupil, weights: head, occlude: false });
      this.mesh.ellipsoid({ c: add(ic, [side * 0.005 * e, 0.006 * e, 0.0068]), r: [0.004 * e, 0.004 * e, 0.0015], segU: 6, segV: 4, colour: white, weights: head, occlude: false });
      // the lid covers the top of the eye; a stern face lowers its inner corner
      const tilt = side * (s.brow * 0.5);
      const cover = Math.PI * lerp(0.22, 0.5, s.lid);
      this.mesh.ellipsoid({ c: add(ec, [0, 0.0005, 0.001]), r: rw.map((v) => v * 1.14), rot: [0, 0, tilt], p0: 0, p1: cover, segU: 16, segV: 6, colour: lidColour, weights: head, occlude: false });
      const rim = Array.from({ length: 9 }, (_, i) => {
        const a = Math.PI * (0.1 + 0.8 * (i / 8));
        const q = [rw[0] * 1.16 * Math.cos(a) * Math.sin(cover), rw[1] * 1.16 * Math.cos(cover), rw[2] * 1.16 * Math.sin(a) * Math.sin(cover)];
        return { p: add(ec, rotate(q, [0, 0, tilt])), r: 0.0028 * e };
      });
      this.mesh.tube({ path: rim, seg: 5, colour: lash, weights: head });
      const bx = side * s.hw * 0.41;
      const bc = at(bx, 0.615 - Math.max(0, s.brow) * 0.02, -0.001);
      this.mesh.ellipsoid({ c: bc, r: [0.038 * e, 0.011, 0.013], rot: [0, 0, side * (0.1 + s.brow * 0.55)], segU: 12, segV: 6, colour: this.c.brow ?? this.c.hair, weights: head, occlude: false });
    }
    const nose = at(0, 0.41, -0.006);
    this.mesh.ellipsoid({ c: nose, r: [0.021, 0.032, 0.026], rot: [0.25, 0, 0], segU: 14, segV: 10, colour: this.c.skin, weights: head, occlude: false });
    for (const side of [1, -1]) this.mesh.ellipsoid({ c: add(nose, [side * 0.016, -0.016, -0.004]), r: [0.011, 0.01, 0.012], segU: 8, segV: 6, colour: this.c.skin, weights: head, occlude: false });
    const lips = this.c.lips ?? mixSkin(this.c.skin);
    const mw = 0.044;
    const mouth = Array.from({ length: 9 }, (_, i) => {
      const x = lerp(-mw, mw, i / 8);
      const q = at(x, 0.28 + s.smile * 0.055 * (x / mw) ** 2, -0.002);
      return { p: q, r: 0.0085 * (1 - 0.45 * (x / mw) ** 2) };
    });
    this.mesh.tube({ path: mouth, seg: 6, colour: lips, weights: head });
    this.mesh.ellipsoid({ c: at(0, 0.25, -0.006), r: [0.02, 0.008, 0.01], segU: 10, segV: 6, colour: this.c.skin, weights: head, occlude: false });
  }

  hair() {
    const s = this.s;
    if (s.hairStyle === "none") return;
    const [front, sides, back] = s.hairline;
    const line = (u) => {
      const sa = Math.sin(u * Math.PI * 2 - Math.PI / 2);
      return sa > 0 ? lerp(sides, front, sa) : lerp(sides, back, -sa);
    };
    const thick = s.hairThick;
    const hc = this.c.hair;
    this.mesh.surface({
      fn: (u, v0) => {
        const v = lerp(0.18, 1, v0);
        const m = smooth((v - line(u)) / 0.05);
        const top = s.hairStyle === "flat" ? 0.6 : 1;
        return this.headPoint(u, v, (thick * (0.55 + 0.45 * v * top)) * m - 0.03 * (1 - m));
      },
      segU: 42, segV: 22, colour: typeof hc === "function" ? hc : hc, weights: rigid("head"),
    });
    if (s.hairStyle === "short" && s.tufts !== false) this.hairTufts(thick);
  }

  // Locks over the crown and a fringe, so short hair has volume and an outline.
  hairTufts(thick) {
    const s = this.s;
    const hc = this.c.hair;
    const crown = this.crownY(thick);
    const locks = [[0.5, 0.86, 0], [0.42, 0.84, -0.5], [0.58, 0.84, 0.5], [0.5, 0.96, 0.2], [0.3, 0.9, -0.3], [0.7, 0.9, 0.3], [0.15, 0.88, 0.1], [0.85, 0.88, -0.1], [0.0, 0.8, 0]];
    for (const [u, v, roll] of locks) {
      const c = this.headPoint(u, v, thick * 0.6);
      const r = s.hw * (v > 0.9 ? 0.36 : 0.3);
      this.mesh.ellipsoid({ c, r: [r, r * 0.4, r * 0.8], tf: (p) => [p[0], Math.min(p[1], crown), p[2]], rot: [0.4 * Math.cos(u * Math.PI * 2), u * Math.PI * 2, roll * 0.4], segU: 10, segV: 6, colour: hc, weights: rigid("head"), occlude: false });
    }
  }

  crownY(grow = 0) {
    return this.headPoint(0.5, 1, grow)[1];
  }
}

function mixSkin(skin) {
  const lip = srgbHex("#8a3a38");
  return skin.map((c, i) => c * 0.3 + lip[i] * 0.7);
}

export { rotate, add, rigid, chain, lerp, smooth };
