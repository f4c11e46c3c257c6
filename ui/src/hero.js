// The shapes that float over the home page's hero picture.
const colours = [
  { stroke: "#9fdcff", fill: "#3fa9ff22" },
  { stroke: "#ffc933", fill: "#ffc93322" },
  { stroke: "#ffffff", fill: "#ffffff14" },
];

export function makeShapes(random = Math.random, count = 20) {
  return Array.from({ length: count }, () => ({
    x: random(),
    y: random(),
    s: 30 + 70 * random(),
    r: 6 * random(),
    v: 0.02 + 0.05 * random(),
    kind: Math.floor(3 * random()),
  }));
}

const wrap = (v) => v - Math.floor(v);

// Centre, rotation and side of a shape at frame time T (ms) on a W × H canvas.
export function shapePose(shape, T, W, H, dpr, reduced) {
  const t = reduced ? 0 : T / 1000;
  return {
    cx: shape.x * W,
    cy: wrap(shape.y - t * shape.v * 0.1) * H,
    angle: reduced ? shape.r : shape.r + (T / 4000) * shape.v * 10,
    f: shape.s * dpr,
  };
}

// The outline relative to the centre, y pointing down.
export function outline(kind, f) {
  if (kind === 0) return [[-f / 2, -f / 2], [f / 2, -f / 2], [f / 2, f / 2], [-f / 2, f / 2]];
  if (kind === 1) return [[-f / 2, f / 2], [f / 2, -f / 2], [f / 2, f / 2]];
  return [[-f / 2, f / 3], [0, -f / 3], [f / 2, f / 3]];
}

// Milliseconds between frames such that no point of any shape moves more than
// one device pixel from one frame to the next on a canvas H pixels high (CSS
// pixels, dpr device pixels each), but at most 30 frames a second: the shapes
// drift slowly, and every frame costs the same however little moved.
export function frameInterval(shapes, H, dpr, shortest = 1000 / 30) {
  let fastest = 0; // device pixels a millisecond
  for (const sh of shapes) {
    const rise = (sh.v * 0.1 * H) / 1000;
    const turn = ((sh.v * 10) / 4000) * (sh.s / Math.SQRT2);
    fastest = Math.max(fastest, (rise + turn) * dpr);
  }
  return fastest > 0 ? Math.min(1000, Math.max(shortest, 1 / fastest)) : 1000;
}

const SVG = "http://www.w3.org/2000/svg";

// One shape as an SVG element of side s around its centre; shapePose moves it.
export function shapeElement(doc, shape) {
  const f = shape.s;
  const svg = doc.createElementNS(SVG, "svg");
  svg.setAttribute("width", String(f));
  svg.setAttribute("height", String(f));
  svg.setAttribute("viewBox", `${-f / 2} ${-f / 2} ${f} ${f}`);
  const polygon = doc.createElementNS(SVG, "polygon");
  polygon.setAttribute("points", outline(shape.kind, f).map((p) => p.join(",")).join(" "));
  polygon.setAttribute("fill", colours[shape.kind].fill);
  polygon.setAttribute("stroke", colours[shape.kind].stroke);
  polygon.setAttribute("stroke-width", "2");
  svg.append(polygon);
  return svg;
}

export function shapeTransform({ cx, cy, angle, f }) {
  return `translate(${(cx - f / 2).toFixed(2)}px,${(cy - f / 2).toFixed(2)}px) rotate(${angle.toFixed(4)}rad)`;
}

// Milliseconds of animation: runs only while running(true), so a paused hero
// goes on from where it stopped.
export function pausableClock(now) {
  let total = 0;
  let since = null;
  return {
    time: () => total + (since === null ? 0 : now() - since),
    running(on) {
      if (on && since === null) since = now();
      if (!on && since !== null) {
        total += now() - since;
        since = null;
      }
    },
  };
}
