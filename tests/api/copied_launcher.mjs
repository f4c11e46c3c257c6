// A launcher run from a copy in a folder of its own (the self-update renames
// files beside its executable), on port 47200, the only port a relaunched
// launcher comes back to; and a ZIP writer for update packages.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  BINARY, REPO, WINE, FIRST_PORT, canConnect, ensureWinePrefix, hostPath, makeTempDir, sleep, wineEnv,
} from './launcher.mjs';

// The newer launcher: ZAVU_NEXT_LAUNCHER, else the "-next" build beside the one under test.
export const NEXT = path.resolve(
  REPO,
  process.env.ZAVU_NEXT_LAUNCHER || path.join(path.dirname(BINARY), WINE ? 'ZAVU-next.exe' : 'zavu-launcher-next'),
);
export const EXE_NAME = WINE ? 'ZAVU.exe' : 'zavu-launcher';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  if (zlib.crc32) return zlib.crc32(buf);
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP archive of the entries [{name, data, deflate = true}].
export function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data, deflate = true } of entries) {
    const body = deflate ? zlib.deflateRawSync(data, { level: 1 }) : data;
    const nameBuf = Buffer.from(name, 'utf8');
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(deflate ? 8 : 0, 8);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(body.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBuf.length, 26);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(deflate ? 8 : 0, 10);
    dir.writeUInt32LE(crc32(data), 16);
    dir.writeUInt32LE(body.length, 20);
    dir.writeUInt32LE(data.length, 24);
    dir.writeUInt16LE(nameBuf.length, 28);
    dir.writeUInt32LE(offset, 42);
    locals.push(head, nameBuf, body);
    centrals.push(dir, nameBuf);
    offset += head.length + nameBuf.length + body.length;
  }
  const central = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(central.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, central, end]);
}

export async function waitFor(what, fn, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const v = await fn().catch(() => undefined);
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// Processes whose command line names the folder: the copy, and the launcher it
// relaunched, which is no child of the test (under Wine not even in its group).
function processesIn(folder) {
  const tag = path.basename(folder);
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(tag)) pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

async function startOnce(binary, extraEnv) {
  const folder = makeTempDir('zavu-copied-');
  const exe = path.join(folder, EXE_NAME);
  fs.copyFileSync(binary, exe);
  fs.chmodSync(exe, 0o755);
  fs.mkdirSync(path.join(folder, 'data'));
  const env = {
    ...process.env, KELD_NO_BROWSER: '1', KELD_DATA_DIR: hostPath(path.join(folder, 'data')), ...(WINE ? wineEnv() : {}), ...extraEnv(folder),
  };
  delete env.ZAVU_RELAUNCH;
  const [cmd, args] = WINE ? ['wine', [exe]] : [exe, []];
  const proc = spawn(cmd, args, { env, cwd: os.tmpdir(), detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  const exit = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  const ended = () => proc.exitCode !== null || proc.signalCode !== null;
  const copy = {
    folder, exe, proc, exit, ended, port: 0,
    get output() { return out; },
    beside: (suffix) => exe + suffix,
    // Kills the copy and whatever it relaunched; true once the port is free and nothing is left.
    async stop() {
      try { process.kill(-proc.pid, 'SIGKILL'); } catch {}
      for (const pid of processesIn(folder)) try { process.kill(pid, 'SIGKILL'); } catch {}
      const freed = await waitFor(`port ${FIRST_PORT} to close`, async () => !(await canConnect(FIRST_PORT)), 20_000)
        .catch(() => false);
      // the relaunched process holds the pipes; they must not keep the test alive
      proc.stdout.destroy();
      proc.stderr.destroy();
      proc.unref();
      fs.rmSync(folder, { recursive: true, force: true });
      return Boolean(freed) && processesIn(folder).length === 0;
    },
  };
  try {
    const line = /^launcher on http:\/\/127\.0\.0\.1:(\d+)\//m;
    await waitFor('the launcher line', async () => line.test(out) || ended(), WINE ? 90_000 : 20_000);
    if (!line.test(out)) throw new Error(`the copied launcher ended: ${out}`);
    copy.port = Number(line.exec(out)[1]);
  } catch (e) {
    await copy.stop();
    throw e;
  }
  return copy;
}

// Copies `binary` into a folder of its own and starts it there on port 47200,
// which other test runs may hold for a while. env(folder) adds to its environment.
export async function startCopied(binary, { env = () => ({}) } = {}) {
  if (WINE) ensureWinePrefix();
  for (let attempt = 0; attempt < 20; attempt++) {
    await waitFor(`port ${FIRST_PORT} to be free`, async () => !(await canConnect(FIRST_PORT)), 120_000);
    const copy = await startOnce(binary, env);
    if (copy.port === FIRST_PORT) return copy;
    await copy.stop();
  }
  throw new Error(`never got port ${FIRST_PORT}`);
}
