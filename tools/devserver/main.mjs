#!/usr/bin/env node
// Starts the devserver: node tools/devserver/main.mjs [--port 47300] [--data DIR]
import { createDevServer } from "./server.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const server = await createDevServer({ port: Number(opt("--port", 47300)), dataDir: opt("--data", null) });
console.log(`devserver on ${server.url}`);
for (const sig of ["SIGINT", "SIGTERM"]) process.on(sig, () => server.close().then(() => process.exit(0)));
