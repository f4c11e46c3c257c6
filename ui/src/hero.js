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

export function drawShapes(ctx, shapes, T, dpr, reduced) {
  const { width: W, height: H } = ctx.canvas;
  ctx.clearRect(0, 0, W, H);
  ctx.globalAlpha = 0.18;
  ctx.lineWidth = 2 * dpr;
  for (const sh of shapes) {
    const { cx, cy, angle, f } = shapePose(sh, T, W, H, dpr, reduced);
    ctx.save();
    ctx.translate(cx, cy);
    ctx.rotate(angle);
    ctx.beginPath();
    for (const [i, [x, y]] of outline(sh.kind, f).entries()) (i ? ctx.lineTo : ctx.moveTo).call(ctx, x, y);
    ctx.closePath();
    ctx.fillStyle = colours[sh.kind].fill;
    ctx.strokeStyle = colours[sh.kind].stroke;
    ctx.fill();
    ctx.stroke();
    ctx.restore();
  }
}
