import { test } from "node:test";
import assert from "node:assert/strict";
import { avatarSource, defaultAvatar, inboxHtml, levelHtml, loginErrorText, parseFragment, questsHtml } from "../../ui/src/account_view.js";

test("a sign-in result is read from the address fragment", () => {
  const cases = [
    ["#token=abc.def", { token: "abc.def", error: "" }],
    ["#error=banned", { token: "", error: "banned" }],
    ["#token=a%2Bb&error=x", { token: "a+b", error: "x" }],
    ["", { token: "", error: "" }],
    ["#", { token: "", error: "" }],
    ["#other=1", { token: "", error: "" }],
  ];
  for (const [hash, want] of cases) assert.deepEqual(parseFragment(hash), want, hash);
});

test("an avatar is shown only from https: or a data: image; anything else gets the default", () => {
  const kept = ["https://cdn.example/a.png", "HTTPS://cdn.example/a.png", "data:image/png;base64,AAAA", "DATA:image/svg+xml,%3Csvg%3E"];
  for (const url of kept) assert.equal(avatarSource(url), url, url);
  const refused = [
    "javascript:alert(1)", "file:///etc/passwd", "chrome://settings/", "view-source:https://a.example/",
    "http://tracker.example/p.gif", "data:text/html,<script>1</script>", "//cdn.example/a.png", "/local.png",
    "", undefined, null, 5, { href: "https://a.example/" },
  ];
  for (const url of refused) assert.equal(avatarSource(url), defaultAvatar, String(url));
});

test("a banned account has its own sign-in error text", () => {
  assert.equal(loginErrorText("banned"), "החשבון חסום.");
  for (const e of ["denied", "oauth", "Banned"]) assert.equal(loginErrorText(e), "ההתחברות עם Discord לא הצליחה. נסה שוב.");
});

test("the level line shows the level and a bar with one decimal; no progress, no line", () => {
  assert.equal(levelHtml(undefined), "");
  assert.equal(levelHtml(null), "");
  const html = levelHtml({ level: 7, into: 1, per: 3, quests: [] });
  assert.match(html, /^באטל פאס · רמה 7<div class="bar"><i data-pct="33\.3"><\/i><\/div>$/);
  assert.match(levelHtml({ level: 1, into: 5, per: 0 }), /data-pct="0\.0"/);
});

test("quest rows escape their names, mark done quests and cap the bar at 100", () => {
  assert.equal(questsHtml(undefined), "");
  const html = questsHtml({
    quests: [
      { name: "<b>win</b>", prog: 1, target: 4, done: false },
      { name: "Kill 5", prog: 9, target: 5, done: true },
    ],
  });
  const rows = html.split('<div class="pq').slice(1);
  assert.equal(rows.length, 2);
  assert.ok(rows[0].startsWith('">&lt;b&gt;win&lt;/b&gt; · 1/4<div class="bar"><i data-pct="25">'), rows[0]);
  assert.ok(rows[1].startsWith(' done">Kill 5 · 9/5 ✓<div class="bar"><i data-pct="100">'), rows[1]);
});

test("inbox cards: prize or gift, the catalogue's name or the raw id, the note in quotes", () => {
  const names = { "skin.kid.gold": "הילד זהב" };
  const html = inboxHtml(
    [
      { from: "באטל פאס", item: "skin.kid.gold", msg: "" },
      { from: "<Noa>", item: "glider.unknown", msg: 'hi "you"' },
    ],
    (id) => names[id],
  );
  const cards = html.split('<div class="news">').slice(1);
  assert.equal(cards.length, 2);
  assert.equal(cards[0], '<article><div class="when">פרס</div><h5>הילד זהב</h5><p>מאת באטל פאס</p></article></div>');
  assert.equal(
    cards[1],
    '<article><div class="when">מתנה</div><h5>glider.unknown</h5><p>מאת &lt;Noa&gt; · "hi &quot;you&quot;"</p></article></div>',
  );
  assert.equal(inboxHtml(undefined, () => undefined), "");
});
