import { test } from "node:test";
import assert from "node:assert/strict";
import { maintenanceText, newsHtml, serversLine } from "../../ui/src/home_view.js";
import { frameInterval, makeShapes, outline, pausableClock, shapePose, shapeTransform } from "../../ui/src/hero.js";

test("news cards escape markup and carry the date label; no news shows the welcome card", () => {
  const html = newsHtml([{ id: 1, title: "<script>x</script>", body: "a & b", created: Date.UTC(2024, 0, 2, 12) }]);
  // each title and body takes the direction of its own text
  assert.ok(html.includes('<h5 dir="auto">&lt;script&gt;x&lt;/script&gt;</h5><p dir="auto">a &amp; b</p>'), html);
  assert.ok(html.includes(`<div class="when">${new Date(Date.UTC(2024, 0, 2, 12)).toLocaleDateString("he-IL")}</div>`));
  for (const empty of [[], undefined, null]) {
    const w = newsHtml(empty);
    assert.ok(w.includes("ברוכים הבאים!") && w.includes("חנות חדשה כל יום, קבוצות עם חברים ושרת אונליין עד 50 שחקנים."));
    assert.ok(!w.includes('class="when"'), "the welcome card has no label");
  }
  // entries that are not objects show as empty cards instead of throwing
  const odd = newsHtml([null, 7, { title: "ok" }]);
  assert.equal((odd.match(/<article>/g) || []).length, 3);
  assert.ok(odd.includes('<h5 dir="auto">ok</h5>'));
});

test("the maintenance banner shows only when on, with a default message", () => {
  const cases = [
    [{ on: true, msg: "עד 18:00" }, "תחזוקה: עד 18:00"],
    [{ on: true, msg: "" }, "תחזוקה: השרת יחזור בקרוב"],
    [{ on: true }, "תחזוקה: השרת יחזור בקרוב"],
    [{ on: false, msg: "ignored" }, null],
    [undefined, null],
    [{ on: "yes", msg: "x" }, null],
  ];
  for (const [m, want] of cases) assert.equal(maintenanceText(m), want, JSON.stringify(m));
});

test("the game-server line is green with a running server and red without", () => {
  assert.deepEqual(serversLine([{ id: "eu-1" }]), { cls: "dot ok", text: "שרת משחקים: פעיל" });
  assert.deepEqual(serversLine([]), { cls: "dot bad", text: "שרת משחקים: כבוי" });
  assert.deepEqual(serversLine(undefined), { cls: "dot bad", text: "שרת משחקים: כבוי" });
});

test("hero shapes rise, wrap at the top and turn; under reduced motion they stand still", () => {
  const shape = { x: 0.5, y: 0.1, s: 40, r: 1, v: 0.05, kind: 0 };
  const at0 = shapePose(shape, 0, 1000, 500, 2, false);
  assert.deepEqual(at0, { cx: 500, cy: 50, angle: 1, f: 80 });
  // after 10 s it has risen 0.05 of the height
  const at10 = shapePose(shape, 10_000, 1000, 500, 2, false);
  assert.ok(Math.abs(at10.cy - 25) < 1e-9, String(at10.cy));
  assert.ok(Math.abs(at10.angle - (1 + 0.05 * 2.5 * 10)) < 1e-9, String(at10.angle));
  // after 30 s it has left the top and comes back at the bottom
  const at30 = shapePose(shape, 30_000, 1000, 500, 2, false);
  assert.ok(Math.abs(at30.cy - 0.95 * 500) < 1e-6, String(at30.cy));
  const still = shapePose(shape, 30_000, 1000, 500, 2, true);
  assert.equal(still.cy, 50);
  assert.equal(still.angle, 1);
});

test("hero shapes are made from the random source in their ranges", () => {
  const values = [0, 0.999, 0.5, 0.25, 0.75, 0.34];
  let i = 0;
  const [s] = makeShapes(() => values[i++ % values.length], 1);
  assert.deepEqual(s, { x: 0, y: 0.999, s: 65, r: 1.5, v: 0.02 + 0.05 * 0.75, kind: 1 });
  assert.equal(makeShapes(Math.random).length, 20);
  assert.deepEqual(outline(1, 10), [[-5, 5], [5, -5], [5, 5]]);
  assert.deepEqual(outline(2, 6), [[-3, 2], [0, -2], [3, 2]]);
});

test("hero frames come when the fastest shape has moved a device pixel, at most 30 a second", () => {
  const slow = { x: 0, y: 0, s: 30, r: 0, v: 0.02, kind: 0 };
  const fast = { ...slow, s: 100, v: 0.07 };
  // slow: 0.02 * 0.1 * 360 = 0.72 px/s rising, 0.05 rad/s * 21.2 px = 1.06 px/s turning
  const cases = [
    [[slow], 360, 1, 1000 / (0.72 + 0.05 * (30 / Math.SQRT2))],
    [[slow, fast], 360, 1, 1000 / (2.52 + 0.175 * (100 / Math.SQRT2))],
    [[slow, fast], 360, 2, 1000 / (2 * (2.52 + 0.175 * (100 / Math.SQRT2)))],
    [[{ ...fast, s: 2000 }], 360, 1, 1000 / 30],
    [[{ ...slow, v: 0 }], 360, 1, 1000],
    [[], 0, 1, 1000],
  ];
  for (const [shapes, H, dpr, want] of cases) {
    assert.ok(Math.abs(frameInterval(shapes, H, dpr) - want) < 1e-9, `${JSON.stringify(shapes)} ${H} ${dpr}`);
  }
  assert.equal(shapeTransform({ cx: 50, cy: 20, angle: 0.5, f: 40 }), "translate(30.00px,0.00px) rotate(0.5000rad)");
});

test("the hero clock counts only the time it runs", () => {
  let now = 1000;
  const clock = pausableClock(() => now);
  const steps = [
    [null, 500, 0],
    [true, 300, 300],
    [true, 200, 500], // running again changes nothing
    [false, 1000, 500],
    [false, 0, 500],
    [true, 250, 750],
  ];
  for (const [run, later, want] of steps) {
    if (run !== null) clock.running(run);
    now += later;
    assert.equal(clock.time(), want, `${run} +${later}`);
  }
});
