// Body regions and body patterns: tests on a vertex's bind-pose position. Pure.

export const boneRegion = {
  hips: "hips",
  spine: "torso",
  chest: "torso",
  neck: "neck",
  head: "head",
  upperarm_L: "arm",
  forearm_L: "arm",
  hand_L: "hand",
  upperarm_R: "arm",
  forearm_R: "arm",
  hand_R: "hand",
  thigh_L: "leg",
  shin_L: "leg",
  foot_L: "foot",
  thigh_R: "leg",
  shin_R: "leg",
  foot_R: "foot",
};

export function regionOf(boneName) {
  return Object.hasOwn(boneRegion, boneName) ? boneRegion[boneName] : "torso";
}

const abs = Math.abs;
// Truncating remainder: JavaScript's % already takes the sign of the dividend.
const mod = (a, b) => a % b;
const roundHalfUp = (v) => Math.floor(v + 0.5);

export const bodyPatterns = {
  chestpanel: (x, y, z) => z > 0.12 && abs(x) < 0.11 && y > 1.2 && y < 1.4,
  kneepads: (x, y) => y > 0.45 && y < 0.6,
  sash: (x, y) => abs(y - (1.1 + 0.9 * x)) < 0.05 || (y > 0.88 && y < 0.95),
  tabard: (x, y, z) => abs(x) < 0.12 && abs(z) > 0.12 && y > 0.85,
  vest: (x, y, z) => (z > 0.05 ? abs(x) > 0.06 && y > 0.9 : z < -0.05 && y > 0.9),
  vestOpen: (x, y, z) => (z > 0.05 && abs(x) > 0.07 && abs(x) < 0.25 && y > 0.95) || (z < -0.08 && y > 0.95),
  circuit: (x, y, z) =>
    (abs(x) < 0.015 && z > 0) || abs(y - 1.3) < 0.015 || abs(y - 1.05) < 0.012 || (z > 0.15 && Math.hypot(x, y - 1.3) < 0.05),
  sidestripe: (x) => abs(abs(x) - 0.2) < 0.03 || abs(x) > 0.3,
  chevron: (x, y, z) => z > 0.05 && abs(y - 1.15 - 0.8 * abs(x)) < 0.035,
  buttons: (x, y, z) => {
    const n = roundHalfUp((y - 1) / 0.09);
    return z > 0.15 && abs(x - 0.05) < 0.02 && (1 + 0.09 * n - y) ** 2 < 0.0004;
  },
  reflect: (x, y) => abs(y - 1.05) < 0.035 || abs(y - 1.3) < 0.03 || abs(y - 0.35) < 0.035,
  stars: (x, y, z) => Math.sin(61 * x) * Math.sin(47 * y) * Math.sin(53 * z) > 0.55,
  robehem: (x, y) => y < 0.2 || (y > 0.86 && y < 0.92),
  jersey: (x, y, z) =>
    (abs(x) > 0.15 && abs(x) < 0.22) || (z < -0.1 && y > 1.15 && y < 1.4 && abs(x) < 0.09 && (abs(x) > 0.05 || abs(y - 1.27) > 0.06)),
  socks: (x, y) => y > 0.12 && y < 0.45,
  fur: (x, y, z) => Math.sin(70 * x + 33 * y) * Math.sin(64 * z - 21 * y) > 0.35,
  neonlines: (x, y) => abs(abs(x) - 0.12) < 0.012 || abs(y - 1.36) < 0.012 || abs(abs(x) - 0.26) < 0.012,
  lamellar: (x, y) => mod(100 * y, 7) < 1.2,
  emblem: (x, y, z) => (z > 0.12 && abs(x) + 1.1 * abs(y - 1.3) < 0.11) || (y > 0.88 && y < 0.95),
  boots: (x, y) => y < 0.4,
  royal: (x, y, z) => (z > 0.1 && abs(x) < 0.04) || (y > 0.88 && y < 0.95) || abs(x) > 0.27,
  ribs: (x, y, z) =>
    (z > 0.1 && abs(x) < 0.02 && y > 1) || (z > 0.1 && abs(x) < 0.15 && mod(100 * y, 7) < 1.8 && y > 1.12 && y < 1.42),
  bones: (x, y, z) => z > 0.05 && abs(abs(x) - 0.12) < 0.02 && y > 0.15,
  torn: (x, y, z) => Math.sin(37 * x + 29 * z) * Math.sin(41 * y) > 0.6,
  santa: (x, y, z) => (y > 0.86 && y < 0.95) || (z > 0.12 && abs(x) < 0.025 && y > 0.95),
  wraps: (x, y) => mod(100 * y + 3 * Math.sin(20 * x), 6) < 1.1,
  belly: (x, y, z) => z > 0.1 && abs(x) < 0.17 && y > 0.9 && y < 1.4,
};

export const beltPatterns = new Set(["sash", "emblem", "santa", "royal"]);
export const sleevePatterns = new Set(["sidestripe", "neonlines", "wraps", "lamellar", "fur", "stars", "torn"]);
