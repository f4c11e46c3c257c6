// The looping "idle" clip: breathing in the chest, a slight sway of the hips
// and head, arms drifting a little with the breath.

import { bones } from "./skeleton.mjs";

const DURATION = 3;
const FRAMES = 31;

function quat(ax, ay, az) {
  // XYZ Euler angles to a quaternion (x, y, z, w).
  const [cx, sx] = [Math.cos(ax / 2), Math.sin(ax / 2)];
  const [cy, sy] = [Math.cos(ay / 2), Math.sin(ay / 2)];
  const [cz, sz] = [Math.cos(az / 2), Math.sin(az / 2)];
  return [sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz + sx * sy * cz, cx * cy * cz - sx * sy * sz];
}

const rotations = {
  hips: (w) => [0, 0.03 * Math.sin(w), 0.018 * Math.sin(w)],
  spine: (w) => [0.012 * Math.sin(2 * w), 0, -0.01 * Math.sin(w)],
  chest: (w) => [-0.02 * Math.sin(2 * w), -0.02 * Math.sin(w), -0.008 * Math.sin(w)],
  neck: (w) => [0.01 * Math.sin(2 * w + 0.6), 0.02 * Math.sin(w), 0],
  head: (w) => [0.015 * Math.sin(2 * w + 1), 0.04 * Math.sin(w + 0.4), 0.012 * Math.sin(w)],
  upperarm_L: (w) => [0.04 * Math.sin(w), 0, 0.05 + 0.02 * Math.sin(2 * w)],
  upperarm_R: (w) => [-0.04 * Math.sin(w), 0, -0.05 - 0.02 * Math.sin(2 * w)],
  forearm_L: (w) => [-0.08 - 0.03 * Math.sin(2 * w + 0.5), 0, 0],
  forearm_R: (w) => [-0.08 - 0.03 * Math.sin(2 * w + 0.5), 0, 0],
  thigh_L: (w) => [0, 0, -0.018 * Math.sin(w)],
  thigh_R: (w) => [0, 0, -0.018 * Math.sin(w)],
  shin_L: (w) => [0.01 * Math.sin(w), 0, 0],
  shin_R: (w) => [-0.01 * Math.sin(w), 0, 0],
};

export function idleClip() {
  const times = Array.from({ length: FRAMES }, (_, i) => (i / (FRAMES - 1)) * DURATION);
  const phase = (t) => (t / DURATION) * Math.PI * 2;
  const tracks = Object.entries(rotations).map(([bone, f]) => ({
    bone,
    path: "rotation",
    times,
    values: times.flatMap((t) => quat(...f(phase(t)))),
  }));
  const hips = bones.find((b) => b.name === "hips").pos;
  tracks.push({
    bone: "hips",
    path: "translation",
    times,
    values: times.flatMap((t) => [0.006 * Math.sin(phase(t)), hips[1] - 0.006 * (1 - Math.cos(2 * phase(t))) / 2, 0]),
  });
  return { name: "idle", duration: DURATION, tracks };
}
