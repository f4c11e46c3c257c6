// Administrator uploads: content-addressed release files, release manifests
// and launcher packages. Only an administrator's bearer token is admitted.
import crypto from "node:crypto";
import fs from "node:fs";

// The release and launcher records belong to their own modules; they are
// loaded on first use so that this module never stands in their way.
const releases = () => import("./releases.mjs");
const launcher = () => import("./launcher.mjs");

const sha256Hex = (buf) => crypto.createHash("sha256").update(buf).digest("hex");
const text = (ctx, status, message) => ctx.send(status, { "content-type": "text/plain; charset=utf-8" }, message);

function admitted(ctx) {
  const player = ctx.dev.playerFor(ctx.req);
  if (player?.admin && !player.banned) return true;
  text(ctx, 401, "unauthorized");
  return false;
}

// Blobs are kept in memory, or on disk for releases too large for it.
function blobSize(state, hash) {
  const data = state.blobs?.get(hash);
  if (data) return data.length;
  const file = state.blobFiles?.get(hash);
  if (!file) return null;
  try {
    return fs.statSync(file).size;
  } catch {
    return null;
  }
}

// Why the manifest cannot become a release, or null.
export function manifestProblem(manifest, state) {
  if (!manifest || typeof manifest !== "object" || Array.isArray(manifest)) return "manifest missing";
  if (typeof manifest.version !== "string" || manifest.version === "") return "version missing";
  if (!Array.isArray(manifest.files)) return "files missing";
  let total = 0;
  for (const f of manifest.files) {
    if (!f || typeof f.path !== "string" || f.path === "") return "entry without a path";
    if (!Number.isSafeInteger(f.size) || f.size < 0) return `bad size for ${f.path}`;
    if (typeof f.sha256 !== "string" || !/^[0-9a-f]{64}$/.test(f.sha256)) return `bad sha256 for ${f.path}`;
    const size = blobSize(state, f.sha256);
    if (size === null) return `missing blob ${f.sha256} for ${f.path}`;
    if (size !== f.size) return `size of ${f.path} does not match its blob`;
    total += f.size;
  }
  if (manifest.total !== undefined && manifest.total !== total) return "total does not match the files";
  return null;
}

export function register(dev) {
  dev.route("PUT", /^\/api\/admin\/blob\/([^/]+)$/, async (ctx) => {
    if (!admitted(ctx)) return;
    const name = ctx.params[0];
    if (!/^[0-9a-f]{64}$/.test(name)) return text(ctx, 400, "bad digest");
    const body = await ctx.body();
    if (sha256Hex(body) !== name) return text(ctx, 400, "digest mismatch");
    dev.state.blobs.set(name, body);
    ctx.sendJSON(200, { ok: true });
  });

  dev.route("POST", "/api/admin/release", async (ctx) => {
    if (!admitted(ctx)) return;
    let doc;
    try {
      doc = JSON.parse((await ctx.body()).toString("utf8"));
    } catch {
      return text(ctx, 400, "bad json");
    }
    const problem = manifestProblem(doc?.manifest, dev.state);
    if (problem) return text(ctx, 400, problem);
    (await releases()).setRelease(dev.state, doc.manifest);
    ctx.sendJSON(200, { ok: true, version: doc.manifest.version });
  });

  dev.route("PUT", "/api/admin/launcher", async (ctx) => {
    if (!admitted(ctx)) return;
    const body = await ctx.body();
    if (body.length < 2 || body[0] !== 0x50 || body[1] !== 0x4b) return text(ctx, 400, "not a zip");
    let release;
    try {
      release = await (await launcher()).storeLauncherPackage(dev.state, body);
    } catch (e) {
      return text(ctx, 400, String(e?.message || e));
    }
    ctx.sendJSON(200, { ok: true, ...(release && typeof release === "object" ? release : {}) });
  });
}
