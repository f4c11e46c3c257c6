// The sign-in start: instead of Discord, a page where a person (or a test)
// picks a seeded player, the banned account or a failure, and is sent on to
// the launcher's /auth/done with the result in the fragment. The launcher's
// one-time `state` rides along every link and comes back next to the result.
//
//   GET /auth/discord?port=47200&state=S              the page; links have ids as-<id>, fail, denied
//   GET /auth/discord?port=47200&state=S&pick=<id>    straight to the result of that player
//   GET /auth/discord?port=47200&state=S&error=<code> straight to that error code

const escape = (s) =>
  String(s).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);

// Where the browser goes for a player: banned accounts get the error code "banned".
export function resultAddress(port, player, state) {
  if (!player) return errorAddress(port, "failed", state);
  if (player.banned) return errorAddress(port, "banned", state);
  return doneAddress(port, { token: player.token }, state);
}

function doneAddress(port, result, state) {
  const fragment = new URLSearchParams(result);
  if (state) fragment.set("state", state);
  return `http://127.0.0.1:${port}/auth/done#${fragment}`;
}

const errorAddress = (port, error, state) => doneAddress(port, { error }, state);

function page(port, players, state) {
  const links = players
    .map((p) => {
      const label = p.banned ? `${p.name} (חסום)` : p.admin ? `${p.name} (מנהל)` : p.name;
      return `<li><a id="as-${escape(p.id)}" href="${escape(resultAddress(port, p, state))}">${escape(label)}</a></li>`;
    })
    .join("\n");
  return `<!doctype html>
<html lang="he" dir="rtl"><head><meta charset="utf-8"><title>Discord (devserver)</title>
<style>body{font:16px system-ui;background:#313338;color:#f2f3f5;display:grid;place-items:center;min-height:100vh;margin:0}
main{background:#2b2d31;padding:32px;border-radius:12px;min-width:320px}a{color:#00a8fc}li{margin:6px 0}</style></head>
<body><main><h1>התחברות עם Discord</h1><p>devserver: בחר שחקן</p><ul>
${links}
<li><a id="fail" href="${escape(errorAddress(port, "failed", state))}">ההתחברות נכשלת</a></li>
<li><a id="denied" href="${escape(errorAddress(port, "access_denied", state))}">המשתמש סירב</a></li>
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
    const state = ctx.url.searchParams.get("state") ?? "";
    let location = null;
    if (error !== null) location = errorAddress(port, error, state);
    else if (pick !== null) {
      const player = players.find((p) => p.id === pick || p.name.toLowerCase() === pick.toLowerCase());
      location = resultAddress(port, player, state);
    }
    if (location) return ctx.send(302, { location, "cache-control": "no-store" }, "");
    ctx.send(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" }, page(port, players, state));
  });
}
