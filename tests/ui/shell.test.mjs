// The page's frame as a player meets it: navigation in wide and narrow
// windows, buttons that answer the pointer and the keyboard, a main button
// that waits for the first state, and mixed-direction lines in their reading
// order, checked by where their parts are drawn.
import { test } from "node:test";
import assert from "node:assert/strict";
import { control, openLauncher, screenshot, shown, text, until, useWorld } from "./harness.mjs";

const ctx = useWorld();

const sizes = [
  { width: 1280, height: 780 },
  { width: 900, height: 700 },
  { width: 700, height: 700 },
];
const sizeName = ({ width, height }) => `${width}x${height}`;

const pages = [
  ["home", "בית"],
  ["shop", "חנות יומית"],
  ["friends", "חברים"],
  ["settings", "הגדרות"],
  ["admin", "ניהול"],
];

// The element's text and the drawn boxes of the first occurrence of each
// part in it, read in one go so that the line cannot change in between.
function partBoxes(page, selector, parts) {
  return page.locator(selector).evaluate((el, parts) => {
    const nodes = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
    const boxOf = (part) => {
      for (const node of nodes) {
        const at = node.data.indexOf(part);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + part.length);
        const r = range.getBoundingClientRect();
        return { left: r.left, right: r.right };
      }
      return null;
    };
    return { text: el.textContent, boxes: parts.map(boxOf) };
  }, parts);
}

// Asserts that the parts were drawn from left to right in the order given.
function assertLeftToRight(parts, boxes, where) {
  parts.forEach((part, i) => assert.ok(boxes[i], `${part} in ${where}`));
  for (let i = 1; i < parts.length; i++) {
    assert.ok(boxes[i - 1].right <= boxes[i].left + 0.5, `${parts[i - 1]} left of ${parts[i]} in ${where}: ${JSON.stringify(boxes)}`);
  }
}

async function drawnLeftToRight(page, selector, parts) {
  assertLeftToRight(parts, (await partBoxes(page, selector, parts)).boxes, selector);
}

test("every page is reached through the navigation at every window size, the admin button only for administrators", async () => {
  for (const viewport of sizes) {
    for (const [token, admin] of [["dev-player-noa", false], ["dev-admin-token", true]]) {
      const page = await openLauncher(ctx.world, { hash: `#token=${token}`, viewport });
      const where = `${sizeName(viewport)} ${token}`;
      await until(() => shown(page, "profileBox"), "the profile box");
      await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
      assert.equal(await shown(page, "navAdmin"), admin, where);
      const buttons = await page.locator("#nav button:visible").evaluateAll((l) => l.map((b) => b.dataset.p));
      assert.deepEqual(buttons, pages.map(([p]) => p).filter((p) => admin || p !== "admin"), where);
      // the status and version lines stay in sight
      for (const id of ["cfState", "gsState", "verLine"]) assert.equal(await shown(page, id), true, `${where} ${id}`);
      for (const [p, title] of pages) {
        if (p === "admin" && !admin) continue;
        const button = page.locator(`#nav button[data-p="${p}"]`);
        const box = await button.boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height, `${where} ${p} on screen`);
        await button.click();
        assert.equal(await text(page, "pageTitle"), title, where);
        assert.deepEqual(await page.locator("section.page:visible").evaluateAll((l) => l.map((s) => s.id)), [`p-${p}`], where);
        if (admin) await screenshot(page, `${p}-${sizeName(viewport)}`);
      }
      await page.context().close();
    }
  }
});

test("buttons answer hover, press and keyboard focus", async () => {
  // no transitions, so each style is read in its final form
  const page = await openLauncher(ctx.world, { hash: "#token=dev-player-noa", reducedMotion: "reduce" });
  await until(() => shown(page, "profileBox"), "the profile box");
  await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
  // the settings page's install buttons act only on an installed game
  await page.click("#mainBtn");
  await until(async () => (await text(page, "mainBtn")) === "שחק" && !(await page.locator("#mainBtn").isDisabled()), "the installed game", 60_000);
  const look = (selector) =>
    page.locator(selector).evaluate((e) => {
      const s = getComputedStyle(e);
      return { background: s.backgroundColor, filter: s.filter, transform: s.transform, outline: `${s.outlineStyle} ${s.outlineColor}` };
    });
  const cases = [
    ["home", "#mainBtn"],
    ["home", "#logoutBtn"],
    ["settings", "#openDir"],
    ["settings", "#saveName"],
    ["settings", "#uninstall"],
  ];
  for (const [p, selector] of cases) {
    await page.click(`#nav button[data-p="${p}"]`);
    await page.mouse.move(1, 1);
    const rest = await look(selector);
    await page.hover(selector);
    const hover = await look(selector);
    assert.notDeepEqual([hover.background, hover.filter], [rest.background, rest.filter], `${selector} on hover`);
    await page.mouse.down();
    const pressed = await look(selector);
    await page.mouse.move(1, 1);
    await page.mouse.up();
    assert.notDeepEqual(pressed, hover, `${selector} pressed`);
  }
  await page.click('#nav button[data-p="home"]');
  await page.mouse.move(1, 1);
  const loginLook = await look("#logoutBtn");
  assert.match(loginLook.outline, /^none/);
  for (let i = 0; i < 20 && !(await page.evaluate(() => document.activeElement?.id === "mainBtn")); i++) await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "mainBtn");
  assert.equal((await look("#mainBtn")).outline, "solid rgb(255, 201, 51)");
  await page.context().close();
  // the game installed here must not change what the later tests start from
  await ctx.world.withoutLauncher(async () => {});
});

test("the main button does nothing before the first launcher state is drawn", async () => {
  const context = await ctx.world.browser.newContext();
  const page = await context.newPage();
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/api/state", async (route) => {
    await held;
    await route.continue();
  });
  const local = [];
  page.on("request", (r) => local.push(new URL(r.url()).pathname));
  await page.goto(ctx.world.url, { waitUntil: "domcontentloaded" });
  await until(() => local.includes("/api/state"), "the state request");
  assert.equal(await page.locator("#mainBtn").isDisabled(), true);
  await page.click("#mainBtn", { force: true });
  await page.waitForTimeout(300);
  assert.ok(!local.includes("/api/update"), local.join(", "));
  release();
  await until(async () => !(await page.locator("#mainBtn").isDisabled()), "the offer");
  assert.equal(await text(page, "mainBtn"), "התקן");
  await context.close();
});

test("numbers with units, file names and English news read in their own direction", async () => {
  await control("/__dev/news", {
    news: [{ id: 1, title: "Season 3 is live.", body: "Patch notes: 12 new items.", created: "2024-05-17T10:00:00Z" }],
  });
  await control("/__dev/release", {
    version: "bidi-1.0",
    files: [1, 2, 3].map((i) => ({ path: `data/pak0${i}.bin`, base64: Buffer.alloc(400_000, i).toString("base64") })),
  });
  const page = await openLauncher(ctx.world);
  await until(async () => (await text(page, "cfState")) === "שרת: מחובר", "the news");
  await drawnLeftToRight(page, "#news article h5", ["Season", "live", "."]);
  await drawnLeftToRight(page, "#news article p", ["Patch", "notes:", "12", "items", "."]);

  await until(async () => (await text(page, "stTitle")) === "הורדה של 1.2 MB", "this release's offer");
  await drawnLeftToRight(page, "#stTitle", ["1.2", "MB"]);
  // the version stands left of its label, a space apart
  const ver = await partBoxes(page, "#verLine", ["3.5.5", "לאנצ'ר"]);
  assert.ok(ver.boxes[0].right + 2 <= ver.boxes[1].left, JSON.stringify(ver));
  await control("/__dev/fault", { prefix: "/game/blob/", delayMs: 1000 });
  await page.click("#mainBtn");
  // the speed comes first in the right-to-left line, so it stands right of the file
  const speedLine = /^((\d+\.\d) MB\/s) · (data\/pak0\d\.bin)$/;
  const doneLine = /^מוריד \d+% · (\d+\.\d) MB מתוך 1\.2 MB$/;
  const seen = await until(async () => {
    const [line, title, hover] = await page.evaluate(() => {
      const sub = document.getElementById("stSub");
      return [sub.textContent, document.getElementById("stTitle").textContent, sub.title];
    });
    const m = speedLine.exec(line);
    const t = doneLine.exec(title);
    if (!m || !t) return null;
    const parts = [m[3], m[1], m[2], "MB/s", "data", "pak0", ".bin"];
    const sub = await partBoxes(page, "#stSub", parts);
    const done = await partBoxes(page, "#stTitle", [t[1], "MB"]);
    return sub.text === line && done.text === title && { line, hover, parts, sub: sub.boxes, title, done: done.boxes };
  }, "a speed in the sub-line", 30_000);
  const [file, speed, number, unit, ...fileParts] = seen.parts;
  const at = (part) => seen.sub[seen.parts.indexOf(part)];
  assertLeftToRight([file, speed], [at(file), at(speed)], seen.line);
  assertLeftToRight([number, unit], [at(number), at(unit)], seen.line);
  assertLeftToRight(fileParts, fileParts.map(at), seen.line);
  assertLeftToRight(["done", "MB"], seen.done, seen.title);
  assert.equal(seen.hover, seen.line, "the whole line on hover");
  await control("/__dev/faults/clear");
  await page.context().close();
});
