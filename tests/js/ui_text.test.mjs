import { test } from "node:test";
import assert from "node:assert/strict";
import { escapeHtml, formatCoins, formatMB, newsDate, percentOf, validName } from "../../ui/src/text.js";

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
