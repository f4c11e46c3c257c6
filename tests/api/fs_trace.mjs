// The file-system trace of a launcher (Linux only): builds tests/api/fs_trace_shim.c
// and gives the environment that preloads it. See the shim for what it records.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { REPO, makeTempDir } from './launcher.mjs';

export function buildShim() {
  const dir = makeTempDir('zavu-shim-');
  const lib = path.join(dir, 'fs_trace_shim.so');
  execFileSync('cc', ['-shared', '-fPIC', '-O1', '-o', lib, path.join(REPO, 'tests', 'api', 'fs_trace_shim.c'), '-ldl']);
  return { dir, lib };
}

// traceDir: only calls on paths below it count; killAt: the call to die before.
export function traceEnv(shim, { traceDir, log, killAt }) {
  const asan = process.env.ASAN_OPTIONS ? `${process.env.ASAN_OPTIONS}:` : '';
  return {
    LD_PRELOAD: shim.lib,
    // The sanitizer runtime would otherwise insist on coming first.
    ASAN_OPTIONS: `${asan}verify_asan_link_order=0`,
    ZAVU_TRACE_DIR: traceDir,
    ZAVU_TRACE_LOG: log,
    ...(killAt ? { ZAVU_KILL_AT: String(killAt) } : {}),
  };
}

// The calls in a trace log: {n, call, paths}.
export function readTrace(log) {
  if (!fs.existsSync(log)) return [];
  return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [n, call, ...paths] = line.split(' ');
    return { n: Number(n), call, paths };
  });
}
