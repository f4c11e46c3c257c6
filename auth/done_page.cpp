#include "auth/done_page.h"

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
  const m = document.getElementById("m"), s = document.getElementById("s");
  const show = (cls, main, sub) => { m.className = cls; m.textContent = main; s.textContent = sub; };
  let ok = false;
  try {
    const r = await fetch("/api/auth-token", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ token, error }),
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

std::string_view authDonePage() { return kPage; }
