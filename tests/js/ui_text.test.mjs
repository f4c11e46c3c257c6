import { test } from "node:test";
import assert from "node:assert/strict";
import { escapeHtml, formatCoins, formatMB, ltrRuns, newsDate, percentOf, validName } from "../../ui/src/text.js";

test("escapeHtml replaces the five markup characters and turns anything into text", () => {
  const cases = [
    [`<b class="x">Tom & 'Jerry'</b>`, "&lt;b class=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/b&gt;"],
    ["&amp;", "&amp;amp;"],
    [null, ""],
    [undefined, ""],
    [0, "0"],
    [42, "42"],
    ["שלום", "שלום"],
  ];
  for (const [input, want] of cases) assert.equal(escapeHtml(input), want, String(input));
});

test("formatMB keeps one decimal up to 100 MB and none above", () => {
  const cases = [
    [0, "0.0 MB"],
    [52_428_800, "52.4 MB"],
    [100_000_000, "100.0 MB"],
    [100_000_001, "100 MB"],
    [1_234_567_890, "1235 MB"],
    [undefined, "0.0 MB"],
  ];
  for (const [bytes, want] of cases) assert.equal(formatMB(bytes), want, String(bytes));
});

test("percentOf rounds down and is 0 without a total", () => {
  const cases = [
    [0, 0, 0],
    [5, 0, 0],
    [1, 3, 33],
    [999, 1000, 99],
    [1000, 1000, 100],
  ];
  for (const [done, total, want] of cases) assert.equal(percentOf(done, total), want, `${done}/${total}`);
});

test("validName takes 3 to 16 ASCII letters, digits and underscores", () => {
  const cases = [
    ["Noa", true],
    ["a_b", true],
    ["Player_2024_abcd", true],
    ["Player_2024_abcde", false],
    ["ab", false],
    ["נועה", false],
    ["no a", false],
    ["Noa!", false],
    ["", false],
    ["Ñoa", false],
  ];
  for (const [name, want] of cases) assert.equal(validName(name), want, name);
});

test("formatCoins groups digits the Hebrew (Israel) way", () => {
  assert.equal(formatCoins(1234567), "1,234,567");
  assert.equal(formatCoins(0), "0");
  assert.equal(formatCoins(undefined), "0");
});

test("newsDate writes the date part of milliseconds or ISO text, and nothing for an unreadable time", () => {
  const ms = Date.UTC(2024, 4, 17, 12);
  const want = new Date(ms).toLocaleDateString("he-IL");
  assert.equal(newsDate(ms), want);
  assert.equal(newsDate(new Date(ms).toISOString()), want);
  assert.match(want, /17/);
  for (const bad of ["yesterday", undefined, null, ""]) assert.equal(newsDate(bad), "", String(bad));
});

test("ltrRuns picks out the left-to-right runs of a right-to-left line", () => {
  // runs written as [text], the rest as it stands
  const cases = [
    ["2.7 MB/s · data/pak06.bin", "[2.7 MB/s] · [data/pak06.bin]"],
    ["מוריד 45% · 1.2 MB מתוך 3.4 MB", "מוריד [45%] · [1.2 MB] מתוך [3.4 MB]"],
    ["לאנצ'ר 3.5.5 · משחק ui-1.0", "לאנצ'ר [3.5.5] · משחק [ui-1.0]"],
    // an English tail keeps its full stop; brackets it did not open stay outside
    ["אין חיבור לשרת העדכונים: Could not connect to server.", "אין חיבור לשרת העדכונים: [Could not connect to server.]"],
    ["(Game.exe) חסר", "([Game.exe]) חסר"],
    ["f(x) נכשל", "[f(x)] נכשל"],
    // a number alone takes no sentence's full stop, and a range keeps the page's order
    ["יש 3.", "יש [3]."],
    ["אנגלית, מספרים ו-_ בלבד (3–16)", "אנגלית, מספרים ו-_ בלבד ([3]–[16])"],
    ["http://127.0.0.1:47300/ לא עונה", "[http://127.0.0.1:47300/] לא עונה"],
    ["C:\\Games\\ZAVU\\game", "[C:\\Games\\ZAVU\\game]"],
    ["busy", "[busy]"],
    ["שרת: מחובר", "שרת: מחובר"],
    ["", ""],
    [undefined, ""],
  ];
  for (const [line, want] of cases) {
    const parts = ltrRuns(line);
    assert.equal(parts.map((p) => (p.ltr ? `[${p.text}]` : p.text)).join(""), want, String(line));
    assert.equal(parts.map((p) => p.text).join(""), String(line ?? ""), "nothing lost");
  }
});
