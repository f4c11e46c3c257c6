#!/usr/bin/env node
// The page's /api/state latency (median and 99th percentile) while 0, 1,000
// and 5,000 idle clients are connected, with the launcher's threads,
// descriptors and resident memory at each point. Idle clients are held as an
// attacker would hold them: each one the launcher closes connects again after
// a second. The page's requests go over a kept-alive pool of six connections
// as Chromium's do, and one that meets a closed connection is sent again, as
// Chromium does; the same requests on a new connection each are timed too.
// Figures are printed against the same launcher with no idle
// client (the reference) and against the 100 ms goal.
//   ZAVU_LAUNCHER=build/release/zavu-launcher node bench/server_idle.mjs [--requests 300] [--nofile 1024] [--reconnect-ms 1000]
//   ZAVU_LAUNCHER=build/windows-release/ZAVU.exe node bench/server_idle.mjs
// Run it in a network namespace of its own (see the README).
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { spawnSync } from 'node:child_process';
import { startLauncher, sleep, WINE } from '../tests/api/launcher.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const REQUESTS = Number(opt('--requests', 300));
const NOFILE = opt('--nofile', null);
// 0: a client the launcher closed stays closed
const RECONNECT_MS = Number(opt('--reconnect-ms', 1000));
const POINTS = opt('--points', '0,1000,5000').split(',').map(Number);
const GOAL_MS = 100;

function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

function usage(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'latin1');
  const field = (name) => Number(new RegExp(`^${name}:\\s*(\\d+)`, 'm').exec(status)?.[1] ?? NaN);
  let fds = NaN;
  try { fds = fs.readdirSync(`/proc/${pid}/fd`).length; } catch {}
  return { threads: field('Threads'), fds, rssMiB: field('VmRSS') / 1024 };
}

// Holds `count` idle connections, reconnecting each one RECONNECT_MS after it is closed.
function holdIdle(port, count) {
  const open = new Set();
  let stopped = false;
  let refused = 0;
  const connect = () => {
    if (stopped) return;
    const s = net.connect({ port, host: '127.0.0.1' });
    open.add(s);
    s.on('error', () => { refused += 1; });
    s.on('close', () => {
      open.delete(s);
      if (!stopped && RECONNECT_MS > 0) setTimeout(connect, RECONNECT_MS);
    });
  };
  return {
    async start() {
      for (let i = 0; i < count; i++) {
        connect();
        if (i % 200 === 199) await sleep(20);
      }
      await sleep(2000);
    },
    stop() {
      stopped = true;
      for (const s of open) s.destroy();
    },
    get open() { return open.size; },
    get refused() { return refused; },
  };
}

function stateOnce(port, agent) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: '/api/state', agent, headers: { Host: `127.0.0.1:${port}` } }, (res) => {
      res.resume();
      res.on('end', () => (res.statusCode === 200 ? resolve() : reject(new Error(`status ${res.statusCode}`))));
    });
    req.setTimeout(10_000, () => req.destroy(new Error('no answer in 10 s')));
    req.on('error', reject);
  });
}

async function pageLatencies(port, fresh = false) {
  const agent = fresh ? false : new http.Agent({ keepAlive: true, maxSockets: 6 });
  const times = [];
  let resent = 0;
  for (let i = 0; i < REQUESTS; i++) {
    const started = process.hrtime.bigint();
    for (let attempt = 1; ; attempt++) {
      try {
        await stateOnce(port, agent);
        break;
      } catch (e) {
        if (attempt === 3) throw e;
        resent += 1;
      }
    }
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
    await sleep(5);
  }
  if (agent) agent.destroy();
  return { median: quantile(times, 0.5), p99: quantile(times, 0.99), resent };
}

const l = await startLauncher();
try {
  // under Wine too: wine becomes the program's process
  if (NOFILE && !WINE) {
    const r = spawnSync('prlimit', ['--pid', String(l.proc.pid), `--nofile=${NOFILE}:${NOFILE}`]);
    if (r.status !== 0) throw new Error(`prlimit: ${r.stderr}`);
  }
  console.log(`${WINE ? 'ZAVU.exe under Wine' : 'native launcher'}${NOFILE ? `, descriptor limit ${NOFILE}` : ''}, ${REQUESTS} requests per point, ` +
    (RECONNECT_MS > 0 ? `closed clients reconnect after ${RECONNECT_MS} ms` : 'closed clients stay closed'));
  console.log('idle clients | median ms | p99 ms | vs 0 (median) | p99 vs 100 ms goal | resent | new connection median/p99 ms | threads | descriptors | RSS MiB | held open by clients');
  let reference = null;
  for (const count of POINTS) {
    const idle = holdIdle(l.port, count);
    await idle.start();
    const lat = await pageLatencies(l.port);
    const fresh = await pageLatencies(l.port, true);
    const u = usage(l.proc.pid);
    reference ??= lat.median;
    console.log([
      String(count).padStart(12), lat.median.toFixed(2).padStart(9), lat.p99.toFixed(2).padStart(6),
      (lat.median / reference).toFixed(2).padStart(13) + 'x', (lat.p99 / GOAL_MS).toFixed(3).padStart(18) + 'x',
      String(lat.resent).padStart(6), `${fresh.median.toFixed(2)} / ${fresh.p99.toFixed(2)}`.padStart(28), String(u.threads).padStart(7), String(u.fds).padStart(11), u.rssMiB.toFixed(1).padStart(7),
      String(idle.open).padStart(20),
    ].join(' | '));
    idle.stop();
    await sleep(1500);
  }
} catch (e) {
  console.error(`launcher ${l.proc.exitCode ?? l.proc.signalCode ?? 'running'}; its stderr: ${l.stderr.slice(-2000)}`);
  throw e;
} finally {
  await l.stop();
}
