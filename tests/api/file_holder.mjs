// Makes a file unreadable for the launcher until release(): without read
// permission on POSIX, held open without sharing by a Windows program under Wine.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BINARY, WINE, hostPath, wineEnv } from './launcher.mjs';

const HOLDER = path.join(path.dirname(BINARY), 'tools', 'fileholder', 'FileHolder.exe');

async function holdUnderWine(file) {
  if (!fs.existsSync(HOLDER)) throw new Error(`${HOLDER} is not built`);
  const child = spawn('wine', [HOLDER, hostPath(file)], { env: { ...process.env, ...wineEnv() }, stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('held')) resolve();
    });
    child.stderr.on('data', (d) => { out += d; });
    child.once('exit', (code) => reject(new Error(`FileHolder ended (${code}): ${out}`)));
  });
  return {
    release: () => new Promise((resolve) => {
      child.once('exit', resolve);
      child.stdin.end();
    }),
  };
}

export async function holdWithoutSharing(file) {
  if (WINE) return holdUnderWine(file);
  const mode = fs.statSync(file).mode & 0o777;
  fs.chmodSync(file, 0);
  return { release: async () => fs.chmodSync(file, mode) };
}
