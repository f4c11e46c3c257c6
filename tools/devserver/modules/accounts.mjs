// The account calls of the launcher page: profile, in-game name, sign-out,
// news with the maintenance notice, and the list of running game servers.
//
//   POST /__dev/news {news}                 replaces the news list
//   POST /__dev/maintenance {on, msg}       sets the maintenance notice
//   POST /__dev/servers {servers}           replaces the running game servers
//   POST /__dev/profile {token, ...fields}  changes a player's profile fields
import { profileOf } from "./players.mjs";

const seedNews = () => [
  {
    id: 2,
    title: "עונה 3 התחילה!",
    body: "מפה חדשה, אוטובוס חדש וחנות מחודשת. נתראה בקרב.",
    created: Date.UTC(2024, 4, 17, 9, 0, 0),
  },
  { id: 1, title: "ברוכים הבאים ל-ZAVU", body: "עד 50 שחקנים בכל משחק.", created: "2024-05-01T12:00:00Z" },
];
const seedServers = () => [{ id: "eu-1", name: "EU 1", state: "running", players: 37 }];

// The signed-in, not banned player of the request; otherwise answers for it.
export function account(ctx) {
  const p = ctx.player;
  if (!p) {
    ctx.sendJSON(401, { error: "unauthorized" });
    return null;
  }
  if (p.banned) {
    ctx.sendJSON(403, { error: "החשבון חסום." });
    return null;
  }
  return p;
}

function nameProblem(name, state, self) {
  if (typeof name !== "string" || !/^[A-Za-z0-9_]{3,16}$/.test(name)) return "שם לא חוקי";
  const taken = state.players.some((p) => p !== self && p.name.toLowerCase() === name.toLowerCase());
  return taken ? "השם כבר תפוס" : null;
}

export function register(dev) {
  dev.onReset((state) => {
    state.news = seedNews();
    state.maintenance = { on: false, msg: "" };
    state.servers = seedServers();
  });

  dev.route("GET", "/api/me", async (ctx) => {
    const p = account(ctx);
    if (p) ctx.sendJSON(200, { profile: profileOf(p) });
  });
  dev.route("POST", "/api/name", async (ctx) => {
    const p = account(ctx);
    if (!p) return;
    const { name } = await ctx.json();
    const problem = nameProblem(name, ctx.dev.state, p);
    if (problem) return ctx.sendJSON(400, { error: problem });
    p.name = name;
    ctx.sendJSON(200, { profile: profileOf(p) });
  });
  // Seeded tokens stay valid so that tests and a person can sign in again.
  dev.route("POST", "/api/logout", async (ctx) => ctx.sendJSON(200, {}));
  dev.route("GET", "/api/news", async (ctx) =>
    ctx.sendJSON(200, { news: ctx.dev.state.news, maintenance: ctx.dev.state.maintenance }),
  );
  dev.route("GET", "/api/servers", async (ctx) => {
    if (account(ctx)) ctx.sendJSON(200, { servers: ctx.dev.state.servers });
  });

  dev.control("POST", "/__dev/news", async (body) => {
    dev.state.news = Array.isArray(body.news) ? body.news : [];
    return { news: dev.state.news.length };
  });
  dev.control("POST", "/__dev/maintenance", async (body) => {
    dev.state.maintenance = { on: body.on === true, msg: typeof body.msg === "string" ? body.msg : "" };
    return dev.state.maintenance;
  });
  dev.control("POST", "/__dev/servers", async (body) => {
    dev.state.servers = Array.isArray(body.servers) ? body.servers : [];
    return { servers: dev.state.servers.length };
  });
  dev.control("POST", "/__dev/profile", async (body) => {
    const p = dev.state.players.find((x) => x.token === body.token);
    if (!p) return { error: "no such player" };
    const { token, ...fields } = body;
    Object.assign(p, fields);
    return { profile: profileOf(p) };
  });
}
