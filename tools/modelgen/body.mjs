// The shared humanoid: torso, legs, arms, hands, neck, head with face and hair,
// shaped by a few proportions and coloured by a character's palette.

import { Mesh, chain, rigid, srgbHex, lerp, smooth, rotate, add } from "./kit.mjs";

export const defaults = {
  hipW: 0.165, waist: 0.15, chestW: 0.19, shoulder: 0.205, chestD: 0.125, backD: 0.115, butt: 0.125, belly: 0,
  thigh: 0.094, calf: 0.07, ankle: 0.048, upper: 0.06, fore: 0.053, wrist: 0.039, neckR: 0.057,
  hw: 0.153, hh: 0.18, hd: 0.165, hy: 1.705, hz: 0.012, jaw: 0.32, chin: 0.02, eyeScale: 1.1,
  armOut: 0, stoop: 0, hand: 1, shoe: 1,
  sleeve: 1.18, shorts: 0, hairStyle: "short", hairThick: 0.13, hairline: [0.76, 0.5, 0.26],
};

export const legX = (y) => (y >= 0.51 ? lerp(0.1307, 0.1187, (y - 0.51) / 0.45) : lerp(0.1387, 0.1307, (y - 0.16) / 0.35));
export const armX = (y) => (y >= 1.05 ? lerp(0.2634, 0.246, (y - 1.05) / 0.29) : lerp(0.2789, 0.2634, (y - 0.791) / 0.2595));
const sideBone = (name, s) => `${name}_${s > 0 ? "L" : "R"}`;

export function col(hex) {
  return Array.isArray(hex) ? hex : srgbHex(hex);
}

export class Figure {
  constructor(shape, palette) {
    this.s = { ...defaults, ...shape };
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
    this.mesh.loft({
      rings, seg: 40, steps: 5, capTop: 0.25, capBottom: 0.3,
      colour: typeof upper === "function" ? upper : () => upper,
      weights: chain([["neck", 1.445], ["chest", 1.13], ["spine", 0.97], ["hips", -9]], 0.045),
    });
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
    this.mesh.loft({
      rings, seg: 24, steps: 5, capTop: 0.4, capBottom: 0.5, colour: legColour,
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
  }

  arm(side) {
    const s = this.s;
    const ys = [0.8, 0.92, 1.0, 1.06, 1.18, 1.3, 1.38];
    const rs = [s.wrist, s.fore * 0.9, s.fore, s.fore * 0.93, s.upper, s.upper * 1.08, s.upper];
    const rings = ys.map((y, i) => ({ y, x: side * (armX(y) + s.armOut * (1.1 - (y - 0.8) / 0.58 * 0.4)), z: this.stoopZ(y) * 0.8, rx: rs[i], rzf: rs[i] * 1.1, rzb: rs[i] * 1.1 }));
    const sleeve = this.c.sleeve ?? this.c.shirt;
    const armColour = this.c.arms ?? ((p) => (p[1] > s.sleeve ? (typeof sleeve === "function" ? sleeve(p) : sleeve) : this.c.skin));
    this.mesh.loft({
      rings, seg: 22, steps: 5, capTop: 0.8, capBottom: 0.3, colour: armColour,
      weights: chain([["chest", 1.41], [sideBone("upperarm", side), 1.05], [sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.03),
    });
  }

  hand(side) {
    const hc = this.c.gloves ?? this.c.skin;
    const x = side * (0.284 + this.s.armOut * 1.1);
    const k = this.s.hand;
    const rings = [
      { y: 0.615, rx: 0.02, rzf: 0.026, rzb: 0.026 },
      { y: 0.66, rx: 0.026, rzf: 0.04, rzb: 0.04 },
      { y: 0.72, rx: 0.029, rzf: 0.047, rzb: 0.045 },
      { y: 0.77, rx: 0.027, rzf: 0.042, rzb: 0.04 },
      { y: 0.81, rx: 0.029, rzf: 0.035, rzb: 0.035 },
    ].map((r) => ({ ...r, x, z: 0.004, y: 0.81 - (0.81 - r.y) * k, rx: r.rx * k, rzf: r.rzf * k, rzb: r.rzb * k }));
    const w = chain([[sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.015);
    this.mesh.loft({ rings, seg: 18, steps: 4, capTop: 0.2, capBottom: 0.7, colour: () => hc, weights: w });
    this.mesh.ellipsoid({ c: [x - side * 0.014, 0.81 - 0.095 * k, 0.004 + 0.036 * k], r: [0.014 * k, 0.032 * k, 0.015 * k], rot: [0.2, 0, side * 0.25], segU: 12, segV: 8, colour: hc, weights: w });
  }

  neck() {
    const s = this.s;
    const rings = [1.38, 1.47, 1.56, 1.63].map((y, i) => ({ y, z: -0.005 + i * 0.004 + this.stoopZ(y), rx: s.neckR * [1.1, 1, 0.96, 0.92][i] }));
    const nc = this.c.neck ?? this.c.skin;
    this.mesh.loft({ rings, seg: 20, steps: 3, capTop: 0, capBottom: 0, colour: typeof nc === "function" ? nc : () => nc, weights: chain([["head", 1.575], ["neck", 1.44], ["chest", -9]], 0.025) });
  }

  // Skin weights and centre lines of the limbs, for parts that wrap around them.
  armWeights(side) {
    return chain([["chest", 1.41], [sideBone("upperarm", side), 1.05], [sideBone("forearm", side), 0.8], [sideBone("hand", side), -9]], 0.03);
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
    this.mesh.surface({ fn: (u, v) => this.headPoint(u, v), segU: 44, segV: 34, colour: this.c.face ?? skin, weights: rigid("head") });
    const s = this.s;
    this.mesh.occluder([0, s.hy, s.hz], Math.min(s.hw, s.hh, s.hd) * 0.95);
    for (const side of [1, -1]) {
      this.mesh.ellipsoid({
        c: [side * s.hw * 0.97, s.hy - 0.012, s.hz - 0.012], r: [0.016, 0.038 * s.eyeScale ** 0.3, 0.026], segU: 14, segV: 10,
        colour: skin, weights: rigid("head"),
      });
    }
  }

  face() {
    const s = this.s;
    const at = (x, v, dz = 0) => {
      const p = this.headPoint(this.frontU(x, v), v);
      return [x, p[1], p[2] + dz];
    };
    const e = s.eyeScale;
    const head = rigid("head");
    const white = col("#f2f1ec");
    const iris = this.c.eyes ?? col("#2b1d16");
    for (const side of [1, -1]) {
      const ex = side * s.hw * 0.36;
      const ec = at(ex, 0.5, -0.006);
      this.mesh.ellipsoid({ c: ec, r: [0.022 * e, 0.017 * e, 0.012], segU: 14, segV: 10, colour: white, weights: head });
      this.mesh.ellipsoid({ c: add(ec, [side * -0.002, -0.001, 0.009]), r: [0.0105 * e, 0.012 * e, 0.006], segU: 12, segV: 8, colour: iris, weights: head });
      const bc = at(side * s.hw * 0.38, 0.63, -0.002);
      this.mesh.ellipsoid({ c: bc, r: [0.03 * e, 0.0065, 0.01], rot: [0, 0, side * 0.12], segU: 12, segV: 6, colour: this.c.brow ?? this.c.hair, weights: head });
    }
    const nose = at(0, 0.41, -0.004);
    this.mesh.ellipsoid({ c: nose, r: [0.017, 0.03, 0.022], rot: [0.25, 0, 0], segU: 14, segV: 10, colour: this.c.skin, weights: head });
    const lips = this.c.lips ?? mixSkin(this.c.skin);
    this.mesh.ellipsoid({ c: at(0, 0.29, -0.004), r: [0.03, 0.0075, 0.009], segU: 14, segV: 8, colour: lips, weights: head });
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
      segU: 44, segV: 26, colour: typeof hc === "function" ? hc : hc, weights: rigid("head"),
    });
  }

  crownY(grow = 0) {
    return this.headPoint(0.5, 1, grow)[1];
  }
}

function mixSkin(skin) {
  const lip = srgbHex("#b0605a");
  return skin.map((c, i) => c * 0.6 + lip[i] * 0.4);
}

export { rotate, add, rigid, chain, lerp, smooth };
