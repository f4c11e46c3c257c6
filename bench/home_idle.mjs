#!/usr/bin/env node
// CPU that headless Chromium spends on a launcher page left open: the home
// page (its hero animation) in a focused and in an unfocused window, and the
// settings page, against an idle page with
// nothing on it as the reference, in CPU seconds per minute of every Chromium
// process. Each repetition measures the three in a rotating order; figures are
// the median with the range, and the load average is printed with them.
//   ZAVU_LAUNCHER=build/bench/zavu-launcher node bench/home_idle.mjs [--reps 3] [--seconds 20]
// Run it in a network namespace of its own (unshare -n): it serves the devserver's port.
import fs from "node:fs";
import os from "node:os";
import { startWorld } from "../tests/ui/harness.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const reps = Number(opt("--reps", 3));
const windowSeconds = Number(opt("--seconds", 20));
const TICK = 100; // USER_HZ on Linux

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs) => `${median(xs).toFixed(2)} (${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)})`;

function processes() {
  const list = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const f = stat.slice(close + 2).split(" ");
      list.push({ pid: Number(name), comm, ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {
      // ended while being read
    }
  }
  return list;
}

// CPU ticks of every Chromium process started from this one.
function chromiumTicks() {
  const list = processes();
  const byPid = new Map(list.map((p) => [p.pid, p]));
  const mine = (p) => {
    for (let q = p; q; q = byPid.get(q.ppid)) if (q.ppid === process.pid) return true;
    return false;
  };
  return list.filter((p) => p.comm.startsWith("chrom") && mine(p)).reduce((sum, p) => sum + p.ticks, 0);
}

const cases = {
  home: { open: async () => {} },
  "home, window unfocused": { open: (page) => page.evaluate(() => window.dispatchEvent(new Event("blur"))) },
  settings: { open: (page) => page.click('#nav button[data-p="settings"]') },
  "idle page (reference)": { url: "data:text/html,<p>idle</p>" },
};

// CPU seconds a minute while the page stays as it is; whether its hero moved meanwhile.
async function measure(world, name) {
  const context = await world.browser.newContext({ viewport: { width: 1280, height: 780 } });
  const page = await context.newPage();
  const c = cases[name];
  await page.goto(c.url ?? world.url);
  if (!c.url) await c.open(page);
  await page.waitForTimeout(3000);
  const hero = c.url ? null : page.locator(".hero");
  const before = hero && (await hero.isVisible()) ? await hero.screenshot() : null;
  const t0 = performance.now();
  const ticks0 = chromiumTicks();
  await page.waitForTimeout(windowSeconds * 1000);
  const cpu = (chromiumTicks() - ticks0) / TICK;
  const elapsed = (performance.now() - t0) / 1000;
  const moved = before ? !before.equals(await hero.screenshot()) : null;
  const focused = await page.evaluate(() => document.visibilityState === "visible" && document.hasFocus());
  await context.close();
  return { perMinute: (cpu / elapsed) * 60, moved, focused };
}

const world = await startWorld();
const results = Object.fromEntries(Object.keys(cases).map((n) => [n, []]));
const loadBefore = os.loadavg()[0].toFixed(1);
try {
  const names = Object.keys(cases);
  for (let rep = 0; rep < reps; rep++) {
    for (let k = 0; k < names.length; k++) {
      const name = names[(k + rep) % names.length];
      results[name].push(await measure(world, name));
    }
  }
} finally {
  await world.stop();
}
console.log(`CPU s/min of Chromium, ${windowSeconds} s windows, ${reps} repetitions [load ${loadBefore}-${os.loadavg()[0].toFixed(1)}]`);
const reference = results["idle page (reference)"].map((r) => r.perMinute);
for (const [name, list] of Object.entries(results)) {
  const cpu = list.map((r) => r.perMinute);
  const moved = list.some((r) => r.moved) ? "; the hero moved" : list[0].moved === false ? "; the hero stood still" : "";
  // the browser's own focus: an unfocused page would flatter the figure
  const unfocused = list.some((r) => !r.focused) ? " (the browser had not focused the page)" : "";
  const goal = name === "home" ? " (goal <= 2)" : "";
  console.log(`  ${name}: ${spread(cpu)} CPU s/min${goal}, ${spread(cpu.map((x, i) => x / reference[i]))}x the idle page${moved}${unfocused}`);
}
