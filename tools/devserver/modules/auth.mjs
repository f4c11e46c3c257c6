// The sign-in start: instead of Discord, a page where a person (or a test)
// picks a seeded player, the banned account or a failure, and is sent on to
// the launcher's /auth/done with the result in the fragment.
//
//   GET /auth/discord?port=47200              the page; links have ids as-<id>, fail, denied
//   GET /auth/discord?port=47200&pick=<id>    straight to the result of that player
//   GET /auth/discord?port=47200&error=<code> straight to that error code

const escape = (s) =>
  String(s).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);

// Where the browser goes for a player: banned accounts get the error code "banned".
export function resultAddress(port, player) {
  const done = `http://127.0.0.1:${port}/auth/done#`;
  if (!player) return done + "error=" + encodeURIComponent("failed");
  if (player.banned) return done + "error=banned";
  return done + "token=" + encodeURIComponent(player.token);
}

function page(port, players) {
  const done = `http://127.0.0.1:${port}/auth/done#`;
  const links = players
    .map((p) => {
      const label = p.banned ? `${p.name} (חסום)` : p.admin ? `${p.name} (מנהל)` : p.name;
      return `<li><a id="as-${escape(p.id)}" href="${escape(resultAddress(port, p))}">${escape(label)}</a></li>`;
    })
    .join("\n");
  return `<!doctype html>
<html lang="he" dir="rtl"><head><meta charset="utf-8"><title>Discord (devserver)</title>
<style>body{font:16px system-ui;background:#313338;color:#f2f3f5;display:grid;place-items:center;min-height:100vh;margin:0}
main{background:#2b2d31;padding:32px;border-radius:12px;min-width:320px}a{color:#00a8fc}li{margin:6px 0}</style></head>
<body><main><h1>התחברות עם Discord</h1><p>devserver: בחר שחקן</p><ul>
${links}
<li><a id="fail" href="${escape(done)}error=failed">ההתחברות נכשלת</a></li>
<li><a id="denied" href="${escape(done)}error=access_denied">המשתמש סירב</a></li>
</ul></main></body></html>`;
}

export function register(dev) {
  dev.route("GET", "/auth/discord", async (ctx) => {
    const raw = ctx.url.searchParams.get("port") ?? "";
    const port = /^\d{1,5}$/.test(raw) ? Number(raw) : NaN;
    if (!(port >= 1 && port <= 65535)) return ctx.send(400, { "content-type": "text/plain" }, "bad port\n");
    const players = ctx.dev.state.players || [];
    const pick = ctx.url.searchParams.get("pick");
    const error = ctx.url.searchParams.get("error");
    let location = null;
    if (error !== null) location = `http://127.0.0.1:${port}/auth/done#error=${encodeURIComponent(error)}`;
    else if (pick !== null) {
      const player = players.find((p) => p.id === pick || p.name.toLowerCase() === pick.toLowerCase());
      location = resultAddress(port, player);
    }
    if (location) return ctx.send(302, { location, "cache-control": "no-store" }, "");
    ctx.send(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" }, page(port, players));
  });
}
