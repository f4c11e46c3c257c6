// Shared steps of the install tests: releases on the devserver, waiting for a
// download, and looking at the install directory.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { post, getState, sleep, WINE } from './launcher.mjs';

export const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

// Deterministic content of a given size.
export function bytes(seed, size) {
  const out = Buffer.alloc(size);
  let block = Buffer.from(String(seed));
  for (let i = 0; i < size; i += 32) {
    block = crypto.createHash('sha256').update(block).digest();
    block.copy(out, i);
  }
  return out;
}

// files: {path: Buffer | string}; returns the manifest the devserver made current.
export async function publish(server, version, files) {
  const list = Object.entries(files).map(([p, c]) => ({ path: p, base64: Buffer.from(c).toString('base64') }));
  return (await server.control('/__dev/release', { version, files: list })).manifest;
}

export const blobPath = (manifest, file) => `/game/blob/${manifest.files.find((f) => f.path === file).sha256}`;

const FINISH_MS = WINE ? 240_000 : 120_000;

// Polls the state report until the download or repair ends; returns the final report.
export async function waitUntilSettled(l, { timeoutMs = FINISH_MS } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const { state } = await getState(l);
    if (state.progress.state !== 'downloading' && state.progress.state !== 'repairing') return state;
    if (Date.now() > deadline) throw new Error(`still ${state.progress.state}: ${JSON.stringify(state.progress)}`);
    await sleep(100);
  }
}

export async function repair(l) {
  const res = await post(l, '/api/repair');
  assert.equal(res.status, 200, res.text);
  return waitUntilSettled(l);
}

export async function update(l) {
  const res = await post(l, '/api/update');
  assert.equal(res.status, 200, res.text);
  return waitUntilSettled(l);
}

// Every file below dir (not directories) with its content, "/" paths.
export function listFiles(dir) {
  const out = {};
  const walk = (rel) => {
    for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(r);
      else out[r] = fs.readFileSync(path.join(dir, r));
    }
  };
  walk('');
  return out;
}

// Asserts that the install directory holds exactly the release plus `extra` names.
export function assertInstalled(dir, files, extra = ['.manifest.json']) {
  const got = listFiles(dir);
  assert.deepEqual(Object.keys(got).sort(), [...Object.keys(files), ...extra].sort());
  for (const [p, c] of Object.entries(files)) assert.ok(got[p].equals(Buffer.from(c)), `content of ${p}`);
}

// Polls the state report until gameRunning is `running`.
export async function gameRunningIs(l, running) {
  for (let i = 0; i < (WINE ? 600 : 300); i++) {
    const { state } = await getState(l);
    if (state.gameRunning === running) return state;
    await sleep(100);
  }
  throw new Error(`gameRunning never became ${running}`);
}
