// Launcher releases: the record at /launcher/version.json and the packages at
// /download?v=<version>.
//
// State: dev.state.launcher = { release: {version, zipSha256, exeSha256, notes} | null,
//                               packages: Map version -> Buffer }
import crypto from "node:crypto";
import zlib from "node:zlib";

const sha256 = (buf) => crypto.createHash("sha256").update(buf).digest("hex");

// Entries of a ZIP archive as {name, data}; throws on a damaged archive.
export function readZipEntries(buf) {
  let end = -1;
  for (let i = buf.length - 22; i >= Math.max(0, buf.length - 22 - 65535); i--) {
    if (buf.readUInt32LE(i) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) throw new Error("not a zip archive");
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(at) !== 0x02014b50) throw new Error("damaged zip directory");
    const method = buf.readUInt16LE(at + 10);
    const csize = buf.readUInt32LE(at + 20);
    const nameLen = buf.readUInt16LE(at + 28);
    const extraLen = buf.readUInt16LE(at + 30);
    const commentLen = buf.readUInt16LE(at + 32);
    const local = buf.readUInt32LE(at + 42);
    const name = buf.subarray(at + 46, at + 46 + nameLen).toString("utf8");
    const start = local + 30 + buf.readUInt16LE(local + 26) + buf.readUInt16LE(local + 28);
    const raw = buf.subarray(start, start + csize);
    const data = () => (method === 0 ? raw : method === 8 ? zlib.inflateRawSync(raw) : null);
    entries.push({ name, data });
    at += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

const lastElement = (name) => name.replaceAll("\\", "/").split("/").pop().toLowerCase();

function bumpPatch(version) {
  const parts = String(version || "3.5.5").replace(/^v/, "").split(".").map((p) => Number.parseInt(p, 10) || 0);
  while (parts.length < 3) parts.push(0);
  parts[2] += 1;
  return parts.slice(0, 3).join(".");
}

// Takes a launcher package (a ZIP with a ZAVU.exe entry) and makes it the
// current release: version from a "version.txt" entry at any depth, else
// `version`, else the current release's with the last part raised by one.
// Throws when the package holds no ZAVU.exe.
export function storeLauncherPackage(state, zipBuffer, { version, notes = "" } = {}) {
  const entries = readZipEntries(zipBuffer);
  const exe = entries.find((e) => lastElement(e.name) === "zavu.exe");
  if (!exe) throw new Error("ZAVU.exe is not in the package");
  const versionEntry = entries.find((e) => lastElement(e.name) === "version.txt");
  const named = versionEntry ? versionEntry.data().toString("utf8").trim() : "";
  const release = {
    version: named || version || bumpPatch(state.launcher.release?.version),
    zipSha256: sha256(zipBuffer),
    exeSha256: sha256(exe.data()),
    notes,
  };
  state.launcher.packages.set(release.version, Buffer.from(zipBuffer));
  state.launcher.release = release;
  return release;
}

export function register(dev) {
  dev.onReset((state) => {
    state.launcher = { release: null, packages: new Map() };
  });

  dev.route("GET", "/launcher/version.json", async (ctx) => {
    const release = ctx.dev.state.launcher.release;
    if (!release) return ctx.sendJSON(404, { error: "no launcher release" });
    ctx.send(200, { "content-type": "application/json", "cache-control": "no-store" }, JSON.stringify(release));
  });

  dev.route("GET", "/download", async (ctx) => {
    // without a version: the newest package, the address the admin console shows
    const v = ctx.url.searchParams.get("v") || (ctx.dev.state.launcher.release?.version ?? "");
    const pkg = ctx.dev.state.launcher.packages.get(v);
    if (!pkg) return ctx.send(404, { "content-type": "text/plain" }, "no such launcher package\n");
    ctx.send(200, { "content-type": "application/zip", "content-disposition": 'attachment; filename="ZAVU.zip"' }, pkg);
  });

  // {zipBase64?, version?, notes?}: store a package as the current release;
  // {packages?: {version: base64}}: packages without touching the record;
  // {release?: object | null}: the record exactly as given (applied last).
  dev.control("POST", "/__dev/launcher", async (body) => {
    const launcher = dev.state.launcher;
    for (const [v, b64] of Object.entries(body.packages || {})) launcher.packages.set(v, Buffer.from(b64, "base64"));
    if (body.zipBase64) storeLauncherPackage(dev.state, Buffer.from(body.zipBase64, "base64"), body);
    if ("release" in body) launcher.release = body.release;
    return { release: launcher.release, packages: [...launcher.packages.keys()] };
  });
}
