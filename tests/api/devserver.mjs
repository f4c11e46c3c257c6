// Starts the devserver inside the test process on 127.0.0.1:47300, where the dev
// builds of the launcher look for their game server.
//
//   const server = await startDevServer();
//   await server.control('/__dev/fault', { path: '/game/manifest.json', status: 503 });
//   server.dev.state.manifest ...   // the live state, for checks
//   await server.stop();
//
// Another test run may hold the port for a while; start() waits for it.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createDevServer } from '../../tools/devserver/server.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DEV_PORT = 47300;
export const DEV_URL = `http://127.0.0.1:${DEV_PORT}`;

// The sample release carries the Game.exe built beside the launcher under test.
export function chooseSampleGame() {
  if (process.env.ZAVU_SAMPLE_GAME) return;
  const launcher = path.resolve(REPO, process.env.ZAVU_LAUNCHER || 'build/dev/zavu-launcher');
  const game = path.join(path.dirname(launcher), 'tools', 'samplegame', 'Game.exe');
  if (fs.existsSync(game)) process.env.ZAVU_SAMPLE_GAME = game;
}

export async function startDevServer({ port = DEV_PORT, waitMs = 180_000 } = {}) {
  chooseSampleGame();
  const deadline = Date.now() + waitMs;
  let server;
  for (;;) {
    try {
      server = await createDevServer({ port });
      break;
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || Date.now() > deadline) throw e;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
  const call = async (method, p, body) => {
    const res = await fetch(server.url + p, {
      method,
      headers: { 'content-type': 'application/json' },
      body: method === 'GET' ? undefined : JSON.stringify(body ?? {}),
    });
    const text = await res.text();
    if (!res.ok) throw new Error(`${method} ${p}: ${res.status} ${text}`);
    return text ? JSON.parse(text) : {};
  };
  return {
    url: server.url,
    dev: server.dev,
    control: (p, body) => call('POST', p, body),
    get: (p) => call('GET', p),
    reset: () => call('POST', '/__dev/reset'),
    fault: (f) => call('POST', '/__dev/fault', f),
    clearFaults: () => call('POST', '/__dev/faults/clear'),
    log: async () => (await call('GET', '/__dev/log')).log,
    stop: () => server.close(),
  };
}
