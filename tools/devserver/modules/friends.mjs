// The friend graph and presence. Every friends call answers the caller's whole
// record {friends, incoming, outgoing}.
//
//   GET  /api/friends
//   POST /api/friends/add    {name}   by in-game name, exactly as stored
//   POST /api/friends/accept {id}     an incoming request
//   POST /api/friends/remove {id}     a friend, an incoming or an outgoing request
//   POST /__dev/presence {id | name | token, online?, playing?}
import { account } from "./accounts.mjs";

// state.friendships: [{a, b}] player ids in the order they became friends;
// state.friendRequests: [{from, to}] in the order they were sent.
export function areFriends(state, a, b) {
  return state.friendships.some((f) => (f.a === a && f.b === b) || (f.a === b && f.b === a));
}

const playerById = (state, id) => state.players.find((p) => p.id === id);
const entry = (p) => ({ id: p.id, name: p.name });
// in a match first, then online, then the rest; the order of befriending within each
const presenceRank = (p) => (p.playing === true ? 0 : p.online === true ? 1 : 2);

export function friendLists(state, self) {
  const friends = state.friendships
    .filter((f) => f.a === self.id || f.b === self.id)
    .map((f) => playerById(state, f.a === self.id ? f.b : f.a))
    .filter(Boolean)
    .map((p) => ({ ...entry(p), online: p.online === true, playing: p.playing === true }));
  friends.sort((x, y) => presenceRank(x) - presenceRank(y));
  const side = (mine, theirs) =>
    state.friendRequests.filter((r) => r[mine] === self.id).map((r) => playerById(state, r[theirs])).filter(Boolean).map(entry);
  return { friends, incoming: side("to", "from"), outgoing: side("from", "to") };
}

function addProblem(state, self, name) {
  const other = typeof name === "string" ? state.players.find((p) => p.name === name) : null;
  if (!other) return [404, "אין שחקן בשם הזה"];
  if (other.id === self.id) return [400, "אי אפשר להוסיף את עצמך"];
  if (areFriends(state, self.id, other.id)) return [409, "אתם כבר חברים"];
  if (state.friendRequests.some((r) => r.from === self.id && r.to === other.id)) return [409, "כבר שלחת בקשה לשחקן הזה"];
  return null;
}

function befriend(state, a, b) {
  state.friendRequests = state.friendRequests.filter((r) => !((r.from === a && r.to === b) || (r.from === b && r.to === a)));
  state.friendships.push({ a, b });
}

function add(state, self, name) {
  const problem = addProblem(state, self, name);
  if (problem) return problem;
  const other = state.players.find((p) => p.name === name);
  // asking someone who already asked you is an acceptance
  if (state.friendRequests.some((r) => r.from === other.id && r.to === self.id)) befriend(state, other.id, self.id);
  else state.friendRequests.push({ from: self.id, to: other.id });
  return null;
}

function accept(state, self, id) {
  if (!state.friendRequests.some((r) => r.from === id && r.to === self.id)) return [404, "אין בקשה כזאת"];
  befriend(state, id, self.id);
  return null;
}

function remove(state, self, id) {
  const mine = (a, b) => (a === self.id && b === id) || (a === id && b === self.id);
  const friendships = state.friendships.filter((f) => !mine(f.a, f.b));
  const requests = state.friendRequests.filter((r) => !mine(r.from, r.to));
  if (friendships.length === state.friendships.length && requests.length === state.friendRequests.length) {
    return [404, "לא נמצא חבר או בקשה כזאת"];
  }
  state.friendships = friendships;
  state.friendRequests = requests;
  return null;
}

export function register(dev) {
  dev.onReset((state) => {
    state.friendships = [];
    state.friendRequests = [];
  });

  const answer = (ctx, self, problem) =>
    problem ? ctx.sendJSON(problem[0], { error: problem[1] }) : ctx.sendJSON(200, friendLists(ctx.dev.state, self));
  dev.route("GET", "/api/friends", async (ctx) => {
    const self = account(ctx);
    if (self) answer(ctx, self, null);
  });
  for (const [p, fn, field] of [
    ["/api/friends/add", add, "name"],
    ["/api/friends/accept", accept, "id"],
    ["/api/friends/remove", remove, "id"],
  ]) {
    dev.route("POST", p, async (ctx) => {
      const self = account(ctx);
      if (!self) return;
      const body = await ctx.json();
      answer(ctx, self, fn(ctx.dev.state, self, body[field]));
    });
  }

  dev.control("POST", "/__dev/presence", async (body) => {
    const p = dev.state.players.find((x) => x.id === body.id || x.name === body.name || x.token === body.token);
    if (!p) return { error: "no such player" };
    if (typeof body.online === "boolean") p.online = body.online;
    if (typeof body.playing === "boolean") p.playing = body.playing;
    return { id: p.id, name: p.name, online: p.online, playing: p.playing };
  });
}
