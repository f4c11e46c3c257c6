// axe-core in the launcher page: every rule it runs by default, and a failure
// on any violation with the rule and the elements it names.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";

const source = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export async function violations(page) {
  // evaluated through the debugging protocol, which the page's script policy does not govern
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.evaluate(source);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

export async function assertAccessible(page, where) {
  assert.deepEqual(await violations(page), [], `axe in ${where}`);
}
