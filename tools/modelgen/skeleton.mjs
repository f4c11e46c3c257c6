// The skeleton every character shares: names, parents and bind positions (metres).

export const bones = [
  ["root", null, [0, 0, 0]],
  ["hips", "root", [0, 0.95, 0]],
  ["spine", "hips", [0, 0.97, 0]],
  ["chest", "spine", [0, 1.13, 0]],
  ["neck", "chest", [0, 1.43, -0.005]],
  ["head", "neck", [0, 1.57, -0.005]],
  ["upperarm_L", "chest", [0.246, 1.34, 0]],
  ["forearm_L", "upperarm_L", [0.2634, 1.0505, 0]],
  ["hand_L", "forearm_L", [0.2789, 0.791, 0]],
  ["upperarm_R", "chest", [-0.246, 1.34, 0]],
  ["forearm_R", "upperarm_R", [-0.2634, 1.0505, 0]],
  ["hand_R", "forearm_R", [-0.2789, 0.791, 0]],
  ["thigh_L", "hips", [0.1187, 0.96, 0]],
  ["shin_L", "thigh_L", [0.1307, 0.51, 0.01]],
  ["foot_L", "shin_L", [0.1387, 0.16, 0]],
  ["thigh_R", "hips", [-0.1187, 0.96, 0]],
  ["shin_R", "thigh_R", [-0.1307, 0.51, 0.01]],
  ["foot_R", "shin_R", [-0.1387, 0.16, 0]],
].map(([name, parent, pos]) => ({ name, parent, pos }));

const byName = new Map(bones.map((b, i) => [b.name, i]));

export function boneIndex(name) {
  const i = byName.get(name);
  if (i === undefined) throw new Error(`no bone ${name}`);
  return i;
}

export function bonePos(name) {
  return bones[boneIndex(name)].pos;
}
