// Colour maths on linear-light fractions. Pure: no three.js, no DOM.

function srgbChannelToLinear(c) {
  return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
}

// "#rgb" or "#rrggbb" to three linear-light fractions.
export function hexToLinear(hex) {
  let h = hex.replace(/^#/, "");
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  const n = parseInt(h, 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => srgbChannelToLinear(v / 255));
}

export function luminance(r, g, b) {
  return 0.3 * r + 0.59 * g + 0.11 * b;
}

// Standard HSL, hue in turns [0, 1).
export function rgbToHsl(r, g, b) {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [h / 6, s, l];
}

function hueToChannel(p, q, t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1 / 6) return p + (q - p) * 6 * t;
  if (t < 1 / 2) return q;
  if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
  return p;
}

export function hslToRgb(h, s, l) {
  if (s === 0) return [l, l, l];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return [hueToChannel(p, q, h + 1 / 3), hueToChannel(p, q, h), hueToChannel(p, q, h - 1 / 3)];
}

export function isSkinTone(r, g, b) {
  const [h, s, l] = rgbToHsl(r, g, b);
  return h > 0.015 && h < 0.13 && s > 0.18 && s < 0.75 && l > 0.18 && l < 0.82 && r > b;
}

// Recolours one vertex colour for a colour style (tint, then hue and saturation).
export function styleColour(style, r, g, b) {
  if (style.tint) {
    const L = luminance(r, g, b);
    const m = style.mix;
    const f = (0.35 + 1.3 * L) * m;
    r = r * (1 - m) + style.tint[0] * f;
    g = g * (1 - m) + style.tint[1] * f;
    b = b * (1 - m) + style.tint[2] * f;
  }
  if (style.hue !== undefined) {
    const [h, s, l] = rgbToHsl(r, g, b);
    const h2 = (h + style.hue) % 1;
    [r, g, b] = hslToRgb(h2, Math.min(1, s * (style.sat ?? 1)), l);
  }
  return [Math.min(1, r), Math.min(1, g), Math.min(1, b)];
}

// Brightness factor that carries the model's shading into a palette colour.
export function brightnessFactor(L) {
  return Math.min(1.25, Math.max(0.72, 0.86 + (L - 0.4) * 0.45));
}
