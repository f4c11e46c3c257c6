// The colour an outfit gives one vertex. Pure: works on plain numbers.

import { hexToLinear, isSkinTone, luminance, brightnessFactor } from "./colour.js";
import { bodyPatterns, beltPatterns, sleevePatterns } from "./patterns.js";

export const beltColour = [0.04, 0.04, 0.05];

// Positions arrive as 32-bit floats, in which 0.9 is a little below 0.9: compare
// against the lines as 32-bit floats too, so a vertex at 0.9 is on the line.
const HIP_LINE = Math.fround(0.9);
const BELT_TOP = Math.fround(0.93);

export function linearPalette(look) {
  return Object.fromEntries(Object.entries(look.pal).map(([k, hex]) => [k, hexToLinear(hex)]));
}

// Index of the weight slot that decides a vertex's bone: the largest, earliest on ties.
export function dominantSlot(w0, w1, w2, w3) {
  let best = 0;
  const w = [w0, w1, w2, w3];
  for (let i = 1; i < 4; i++) if (w[i] > w[best]) best = i;
  return best;
}

function bodyTarget(look, pal, region, p) {
  const [x, y, z] = p;
  if (region === "hips" || (region === "torso" && y < BELT_TOP)) return beltPatterns.has(look.pattern) ? pal.shirt2 : beltColour;
  const test = bodyPatterns[look.pattern];
  const patterned = test && test(x, y, z) ? pal.shirt2 : pal.shirt;
  if (region === "arm" && !sleevePatterns.has(look.pattern)) return pal.shirt;
  return patterned;
}

// Target palette colour, or undefined to keep the stored colour.
export function outfitTarget(look, pal, region, rgb, p) {
  const skin = isSkinTone(rgb[0], rgb[1], rgb[2]);
  const L = luminance(rgb[0], rgb[1], rgb[2]);
  const cover = look.cover;
  if (region === "head" || region === "neck") {
    if (region === "neck" && cover.has("neck")) return pal.shirt;
    if (skin) return pal.skin;
    if (L < 0.3 && pal.hair) return pal.hair;
    return undefined;
  }
  if (region === "hand") {
    if (pal.gloves && (cover.has("hands") || !skin)) return pal.gloves;
    return skin ? pal.skin : undefined;
  }
  if (region === "foot") return pal.shoes;
  if (region === "leg" || (region === "hips" && p[1] < HIP_LINE)) {
    if (!skin || cover.has("legs")) {
      const lp = look.lpattern && bodyPatterns[look.lpattern];
      return lp && pal.pants2 && lp(p[0], p[1], p[2]) ? pal.pants2 : pal.pants;
    }
    return pal.skin;
  }
  if (region === "arm" && skin && !cover.has("arms")) return pal.skin;
  return bodyTarget(look, pal, region, p);
}

export function outfitColour(look, pal, region, rgb, p) {
  const target = outfitTarget(look, pal, region, rgb, p);
  if (!target) return rgb;
  const k = brightnessFactor(luminance(rgb[0], rgb[1], rgb[2]));
  return target.map((c) => Math.min(1, c * k));
}
