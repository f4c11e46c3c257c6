// Game releases: the current manifest at /game/manifest.json and the files by
// their SHA-256 at /game/blob/<sha256>. Blobs live in state.blobs (Buffers) or,
// for releases too large for memory, in state.blobFiles (paths on disk).
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "..");

export const sha256 = (data) => crypto.createHash("sha256").update(data).digest("hex");

// Makes `manifest` the current release (the admin upload calls this too).
export function setRelease(state, manifest) {
  state.manifest = manifest;
}

// Stores the files and makes them the current release; files are [{path, data}]
// with data a Buffer, or [{path, file}] naming a file on disk to serve from.
export function publishFiles(state, version, files) {
  const entries = files.map((f) => {
    if (f.file) {
      const { hash, size } = hashFile(f.file);
      state.blobFiles.set(hash, f.file);
      return { path: f.path, size, sha256: hash };
    }
    const hash = sha256(f.data);
    state.blobs.set(hash, f.data);
    return { path: f.path, size: f.data.length, sha256: hash };
  });
  entries.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  const manifest = { version, files: entries, total: entries.reduce((n, e) => n + e.size, 0) };
  setRelease(state, manifest);
  return manifest;
}

// Every file below dir, with "/" paths relative to it.
export function folderFiles(dir, { onDisk = false } = {}) {
  const out = [];
  const walk = (rel) => {
    for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(r);
      else if (e.isFile()) {
        const full = path.join(dir, r);
        out.push(onDisk ? { path: r, file: full } : { path: r, data: fs.readFileSync(full) });
      }
    }
  };
  walk("");
  return out;
}

function hashFile(file) {
  const h = crypto.createHash("sha256");
  const buf = Buffer.allocUnsafe(1 << 20);
  const fd = fs.openSync(file, "r");
  let size = 0;
  try {
    for (let n; (n = fs.readSync(fd, buf, 0, buf.length, null)) > 0; size += n) h.update(buf.subarray(0, n));
  } finally {
    fs.closeSync(fd);
  }
  return { hash: h.digest("hex"), size };
}

// The built sample game for this machine's launcher, or a stand-in text.
function sampleGame() {
  const candidates = [process.env.ZAVU_SAMPLE_GAME, path.join(repo, "build/dev/tools/samplegame/Game.exe")];
  for (const c of candidates) if (c && fs.existsSync(c)) return fs.readFileSync(c);
  return Buffer.from("sample game: build tools/samplegame to get a real program\n");
}

// Deterministic bytes, so the sample release has the same hashes on every start.
function pseudoRandom(seed, size) {
  const out = Buffer.alloc(size);
  let block = Buffer.from(seed);
  for (let i = 0; i < size; i += 32) {
    block = crypto.createHash("sha256").update(block).digest();
    block.copy(out, i);
  }
  return out;
}

export function sampleFiles() {
  return [
    { path: "Game.exe", data: sampleGame() },
    { path: "data/maps/island.pak", data: pseudoRandom("island", 300 * 1024) },
    { path: "data/ui/strings.he.txt", data: Buffer.from("ברוכים הבאים לזאבו\nבאטל רויאל · עד 50\n") },
    { path: "data/audio/lobby.ogg", data: pseudoRandom("lobby", 64 * 1024) },
  ];
}

export function seedSampleRelease(state) {
  return publishFiles(state, "1.0.0", sampleFiles());
}

function contentOf(f) {
  if (f.base64 !== undefined) return Buffer.from(f.base64, "base64");
  return Buffer.from(f.text ?? "");
}

// The start of a "bytes=N-" request: a number, null without one, NaN when it is
// of another form (answered with the whole blob, as a server may).
function rangeStart(req) {
  const h = req.headers.range;
  if (!h) return null;
  const m = /^bytes=(\d+)-$/.exec(h);
  return m ? Number(m[1]) : NaN;
}

// The answer to a blob request of `size` bytes: 200 whole, 206 from a start,
// 416 past the end. The fault `ignoreRange` answers every request whole.
function blobAnswer(ctx, size) {
  const start = ctx.fault?.ignoreRange ? null : rangeStart(ctx.req);
  const type = { "content-type": "application/octet-stream", "accept-ranges": "bytes" };
  if (start === null || Number.isNaN(start)) return { status: 200, headers: type, start: 0 };
  if (start >= size) return { status: 416, headers: { "content-range": `bytes */${size}` } };
  return { status: 206, headers: { ...type, "content-range": `bytes ${start}-${size - 1}/${size}` }, start };
}

function sendBlob(ctx, hash) {
  const { state } = ctx.dev;
  const data = state.blobs.get(hash);
  const file = data ? null : state.blobFiles.get(hash);
  if (!data && !file) return ctx.sendJSON(404, { error: "no such blob" });
  const size = data ? data.length : fs.statSync(file).size;
  const a = blobAnswer(ctx, size);
  if (a.status === 416) return ctx.send(416, a.headers, Buffer.alloc(0));
  // A fault bends whole bodies, so a faulted disk blob is read into memory first.
  if (data || ctx.fault) return ctx.send(a.status, a.headers, (data ?? fs.readFileSync(file)).subarray(a.start));
  ctx.res.writeHead(a.status, { ...a.headers, "content-length": size - a.start });
  if (ctx.req.method === "HEAD") return ctx.res.end();
  ctx.logEntry.bytes = size - a.start;
  return new Promise((resolve) => {
    const stream = fs.createReadStream(file, { highWaterMark: 1 << 20, start: a.start });
    stream.on("error", () => ctx.req.socket.destroy());
    stream.on("close", resolve);
    stream.pipe(ctx.res);
  });
}

// A release is never changed once published, so its text is written once: a
// real server sends a stored file, and a big release would otherwise cost the
// devserver more than the launcher it serves.
const bodies = new WeakMap();
function manifestBody(m) {
  if (!bodies.has(m)) bodies.set(m, Buffer.from(JSON.stringify(m)));
  return bodies.get(m);
}

export function register(dev) {
  dev.onReset((state) => {
    state.blobs = new Map();
    state.blobFiles = new Map();
    state.manifest = null;
    seedSampleRelease(state);
  });

  dev.route("GET", "/game/manifest.json", (ctx) => {
    const m = ctx.dev.state.manifest;
    if (!m) return ctx.sendJSON(404, { error: "no release published yet" });
    ctx.send(200, { "content-type": "application/json" }, manifestBody(m));
  });
  dev.route("GET", /^\/game\/blob\/([^/]+)$/, (ctx) => sendBlob(ctx, ctx.params[0]));

  // {version, files: [{path, text | base64}]}
  dev.control("POST", "/__dev/release", async (body, ctx) => ({
    manifest: publishFiles(ctx.dev.state, body.version ?? "dev", (body.files ?? []).map((f) => ({ path: f.path, data: contentOf(f) }))),
  }));
  // {dir, version, onDisk}: every file below dir, served from memory or from disk
  dev.control("POST", "/__dev/release/folder", async (body, ctx) => ({
    manifest: publishFiles(ctx.dev.state, body.version ?? path.basename(body.dir), folderFiles(body.dir, { onDisk: !!body.onDisk })),
  }));
  // {manifest, blobs: [{text | base64}]}: a manifest as given, hostile ones included
  dev.control("POST", "/__dev/release/manifest", async (body, ctx) => {
    for (const b of body.blobs ?? []) {
      const data = contentOf(b);
      ctx.dev.state.blobs.set(sha256(data), data);
    }
    setRelease(ctx.dev.state, body.manifest ?? null);
    return { manifest: ctx.dev.state.manifest };
  });
  dev.control("POST", "/__dev/release/none", async (_body, ctx) => {
    setRelease(ctx.dev.state, null);
    return {};
  });
  dev.control("POST", "/__dev/release/sample", async (_body, ctx) => ({ manifest: seedSampleRelease(ctx.dev.state) }));
  dev.control("GET", "/__dev/release", async (_body, ctx) => ({ manifest: ctx.dev.state.manifest }));
}
