#include "auth/done_page.h"

#include "localapi/http.h"
#include "platform/text.h"

namespace {
constexpr std::string_view kPage = R"page(<!doctype html>
<html lang="he" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>ZAVU · התחברות</title>
<style>
body{margin:0;min-height:100vh;display:grid;place-items:center;background:#0f0a24;color:#f6f2ff;font:18px/1.6 system-ui,"Segoe UI",sans-serif}
.c{text-align:center;padding:40px;border-radius:20px;background:#1a1240;border:1px solid #ffffff1f;max-width:420px}
h1{font-size:30px;margin:0 0 8px}
h1 b{color:#ffc933}
.ok{color:#7dffb0}
.bad{color:#ff8080}
#s{margin:0;color:#b3a9d8}
</style>
</head>
<body>
<div class="c">
<h1>ZA<b>VU</b></h1>
<p id="m">מתחבר…</p>
<p id="s"></p>
</div>
<script>
(async () => {
  const q = new URLSearchParams(location.hash.slice(1));
  history.replaceState(null, "", "/auth/done");
  const token = q.get("token") || "";
  const error = q.get("error") || (token ? "" : "failed");
  const state = q.get("state") || "";
  const m = document.getElementById("m"), s = document.getElementById("s");
  const show = (cls, main, sub) => { m.className = cls; m.textContent = main; s.textContent = sub; };
  let ok = false;
  try {
    const r = await fetch("/api/auth-token", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ token, error, state }),
    });
    ok = r.ok;
  } catch (e) {}
  if (!ok) {
    show("bad", "פג הזמן של ההתחברות.", "לחץ שוב על \"התחבר עם Discord\" בלאנצ'ר.");
  } else if (token) {
    show("ok", "התחברת בהצלחה!", "אפשר לסגור את הדף ולחזור ללאנצ'ר.");
    setTimeout(() => window.close(), 1500);
  } else {
    show("bad", error === "banned" ? "החשבון חסום." : "ההתחברות לא הצליחה.", "חזור ללאנצ'ר ונסה שוב.");
  }
})();
</script>
</body>
</html>
)page";
}  // namespace

std::string_view authDonePage() {
    return kPage;
}

namespace {
// "scheme://host[:port]" of an absolute address, without path or query.
std::string_view originOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    const auto end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// Discord's own pages end its authorisation and may be the last page the
// browser names before the game server redirects here.
bool isDiscord(std::string_view origin) {
    constexpr std::string_view scheme = "https://";
    if (!origin.starts_with(scheme)) return false;
    const auto host = origin.substr(scheme.size());
    return equalFolded(host, "discord.com") ||
           (host.size() > 12 && equalFolded(host.substr(host.size() - 12), ".discord.com"));
}
}  // namespace

bool doneNavigationAllowed(const Request& req, std::string_view serverUrl) {
    // Framed, embedded or fetched, the page would run for another page.
    const auto dest = req.header("Sec-Fetch-Dest");
    if (!dest.empty() && dest != "document") return false;
    const auto site = req.header("Sec-Fetch-Site");
    if (site != "cross-site" && site != "same-site") return true;
    // A referrer, where the browser sends one, must be the sign-in's own road.
    const auto referrer = req.header("Referer");
    if (referrer.empty()) return true;
    const auto from = originOf(referrer);
    return equalFolded(from, originOf(serverUrl)) || isDiscord(from);
}
