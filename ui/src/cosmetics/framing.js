// Where the camera stands for an item's picture: in front of it, a little
// above, and cropped to the item's projected outline rather than to its box,
// so that a thin pickaxe or a flat glider fills its card like a figure does.

import { Box3, Matrix4, Vector3 } from "three";

const HALF_FOV = (15 * Math.PI) / 180;

// Every drawn vertex in world space, x y z after each other: skinned meshes
// in their current pose, other meshes and lines through their world matrix.
export function worldPoints(object) {
  object.updateMatrixWorld(true);
  const out = [];
  const v = new Vector3();
  object.traverse((o) => {
    const pos = o.geometry?.getAttribute("position");
    if (!pos || o.visible === false) return;
    for (let i = 0; i < pos.count; i++) {
      if (o.isSkinnedMesh) o.getVertexPosition(i, v);
      else v.fromBufferAttribute(pos, i);
      v.applyMatrix4(o.matrixWorld);
      out.push(v.x, v.y, v.z);
    }
  });
  return Float32Array.from(out);
}

export function pointsBox(points) {
  const box = new Box3();
  const v = new Vector3();
  for (let i = 0; i < points.length; i += 3) box.expandByPoint(v.set(points[i], points[i + 1], points[i + 2]));
  return box;
}

// The outline's extent in normalised device coordinates of the camera as it stands.
function projectedExtent(camera, points) {
  const m = new Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse).elements;
  let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
  for (let i = 0; i < points.length; i += 3) {
    const [x, y, z] = [points[i], points[i + 1], points[i + 2]];
    const w = m[3] * x + m[7] * y + m[11] * z + m[15];
    const px = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
    const py = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
    x0 = Math.min(x0, px), x1 = Math.max(x1, px), y0 = Math.min(y0, py), y1 = Math.max(y1, py);
  }
  return { x0, x1, y0, y1 };
}

// options: aspect (width / height of the picture); margin (share of the
// picture left free at each side) with top and bottom to differ from it;
// zoom (above 1: closer than the fit, the top edge kept, the bottom cut);
// elevation (radians the camera looks down); minHeight (metres: the crop is
// never tighter than a figure this tall at the item's distance, so figures
// share one height scale).
export function frameSilhouette(camera, points, options = {}) {
  const { aspect = 1, margin = 0.05, elevation = 0, minHeight = 0, zoom = 1 } = options;
  const { top = margin, bottom = margin } = options;
  const box = pointsBox(points);
  const c = box.getCenter(new Vector3());
  const s = box.getSize(new Vector3());
  const d = (Math.max(s.x, s.y, s.z) / (2 * Math.tan(HALF_FOV))) * 1.2 + s.z / 2;
  camera.aspect = aspect;
  camera.clearViewOffset();
  camera.position.set(c.x, c.y + d * Math.sin(elevation), c.z + d * Math.cos(elevation));
  camera.far = Math.max(40, 4 * d);
  camera.near = Math.max(0.01, d / 100);
  camera.lookAt(c);
  camera.updateMatrixWorld(true);
  camera.updateProjectionMatrix();
  const e = projectedExtent(camera, points);
  const tallest = minHeight / (d * Math.tan(HALF_FOV)) / 2;
  const fit = Math.max((e.x1 - e.x0) / 2 / (1 - 2 * margin), (e.y1 - e.y0) / 2 / (1 - top - bottom), tallest / (1 - top - bottom));
  const half = fit / Math.max(1, zoom);
  const cx = (e.x0 + e.x1) / 2;
  // the free height splits as the margins ask; a zoomed crop keeps the top margin
  const cy = zoom > 1 ? e.y1 + 2 * top * half - half : (e.y0 + e.y1) / 2 + (top - bottom) * half;
  // the view offset's full size also sets the aspect, so it is given in picture proportions
  const a = aspect;
  camera.setViewOffset(2 * a, 2, (cx - half + 1) * a, 1 - cy - half, 2 * half * a, 2 * half);
  return { centre: c, distance: d, extent: e, scale: half };
}
