// The looping "idle" clip: a stance per figure, breathing in the chest, a
// slight sway of the hips and head, arms drifting a little with the breath.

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

// The stance each figure holds while it breathes (radians, x y z per bone):
// weight on one leg, the arms away from the body with the elbows bent.
const relaxed = {
  hips: [0, 0.04, 0.035],
  chest: [0, -0.03, -0.03],
  neck: [0.03, 0, 0.02],
  head: [0.04, 0, -0.03],
  upperarm_L: [0.05, 0.05, 0.26],
  upperarm_R: [0.08, -0.05, -0.22],
  forearm_L: [-0.42, 0.1, 0.02],
  forearm_R: [-0.34, -0.1, -0.02],
  thigh_L: [0.02, 0, 0.025],
  thigh_R: [-0.07, 0.08, -0.06],
  shin_R: [0.14, 0, 0],
  foot_R: [-0.06, 0.1, 0],
};

export const stances = {
  relaxed,
  // the kid stands wide and eager, arms out
  kid: { ...relaxed, upperarm_L: [0, 0.1, 0.38], upperarm_R: [0, -0.1, -0.38], forearm_L: [-0.3, 0.2, 0.05], forearm_R: [-0.3, -0.2, -0.05], thigh_L: [0, 0, 0.06], thigh_R: [0, 0, -0.06], shin_R: [0, 0, 0], foot_R: [0, 0, 0] },
  // the boss rests a hand on his belly
  boss: { ...relaxed, chest: [-0.05, -0.03, -0.02], upperarm_R: [-0.22, 0, -0.12], forearm_R: [0, -0.55, 1.25] },
  // the bodyguard's arms are crossed over his chest
  bodyguard: { ...relaxed, hips: [0, 0, 0.01], upperarm_L: [-0.42, 0, 0.16], upperarm_R: [-0.46, 0, -0.16], forearm_L: [0, 0.6, -1.72], forearm_R: [0, -0.4, 1.64], thigh_L: [0, 0, 0.06], thigh_R: [0, 0, -0.06], shin_R: [0, 0, 0], foot_R: [0, 0, 0] },
};

// The breath and sway on top of the stance.
const motion = {
  hips: (w) => [0, 0.03 * Math.sin(w), 0.018 * Math.sin(w)],
  spine: (w) => [0.012 * Math.sin(2 * w), 0, -0.01 * Math.sin(w)],
  chest: (w) => [-0.02 * Math.sin(2 * w), -0.02 * Math.sin(w), -0.008 * Math.sin(w)],
  neck: (w) => [0.01 * Math.sin(2 * w + 0.6), 0.02 * Math.sin(w), 0],
  head: (w) => [0.015 * Math.sin(2 * w + 1), 0.04 * Math.sin(w + 0.4), 0.012 * Math.sin(w)],
  upperarm_L: (w) => [0.04 * Math.sin(w), 0, 0.02 * Math.sin(2 * w)],
  upperarm_R: (w) => [-0.04 * Math.sin(w), 0, -0.02 * Math.sin(2 * w)],
  forearm_L: (w) => [-0.03 * Math.sin(2 * w + 0.5), 0, 0],
  forearm_R: (w) => [-0.03 * Math.sin(2 * w + 0.5), 0, 0],
  thigh_L: (w) => [0, 0, -0.018 * Math.sin(w)],
  thigh_R: (w) => [0, 0, -0.018 * Math.sin(w)],
  shin_L: (w) => [0.01 * Math.sin(w), 0, 0],
  shin_R: (w) => [-0.01 * Math.sin(w), 0, 0],
  foot_R: () => [0, 0, 0],
};

function rotations(stance) {
  const still = () => [0, 0, 0];
  const names = new Set([...Object.keys(motion), ...Object.keys(stance)]);
  return Object.fromEntries([...names].map((bone) => {
    const base = stance[bone] ?? [0, 0, 0];
    const move = motion[bone] ?? still;
    return [bone, (w) => move(w).map((v, k) => v + base[k])];
  }));
}

export function idleClip(id) {
  const times = Array.from({ length: FRAMES }, (_, i) => (i / (FRAMES - 1)) * DURATION);
  const phase = (t) => (t / DURATION) * Math.PI * 2;
  const tracks = Object.entries(rotations(stances[id] ?? relaxed)).map(([bone, f]) => ({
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
    values: times.flatMap((t) => [0.012 + 0.006 * Math.sin(phase(t)), hips[1] - 0.006 * (1 - Math.cos(2 * phase(t))) / 2, 0]),
  });
  return { name: "idle", duration: DURATION, tracks };
}
