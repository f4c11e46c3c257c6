// A stand-in game server for development and tests: plain Node, state in
// memory, every feature in a module under modules/, and a control path
// (/__dev/...) to reset the world and inject faults.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const localOrigin = /^http:\/\/127\.0\.0\.1:472(0\d|1\d)$/;

export async function createDevServer({ port = 47300, host = "127.0.0.1", dataDir = null } = {}) {
  const dev = new DevServer({ dataDir });
  const files = fs.readdirSync(path.join(here, "modules")).filter((f) => f.endsWith(".mjs")).sort();
  for (const f of files) {
    const mod = await import(pathToFileURL(path.join(here, "modules", f)).href);
    await mod.register(dev);
  }
  await dev.reset();
  const server = http.createServer((req, res) => dev.handle(req, res));
  server.keepAliveTimeout = 60_000;
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const url = `http://${host}:${server.address().port}`;
  return {
    url,
    dev,
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

class DevServer {
  constructor({ dataDir }) {
    this.dataDir = dataDir;
    this.routes = [];
    this.resetters = [];
    this.faults = [];
    this.state = {};
    this.log = []; // requests seen since the last reset: {method, path}
    this.control("POST", "/__dev/reset", async () => {
      await this.reset();
      return {};
    });
    this.control("POST", "/__dev/fault", async (body) => {
      this.faults.push({ times: Infinity, ...body });
      return { faults: this.faults.length };
    });
    this.control("POST", "/__dev/faults/clear", async () => {
      this.faults = [];
      return {};
    });
    this.control("GET", "/__dev/log", async () => ({ log: this.log }));
  }

  // route("GET", "/api/me", handler) or route("GET", /^\/game\/blob\/(\w+)$/, handler).
  // handler(ctx) where ctx has req, url, params, body(), json(), player, send(), sendJSON().
  route(method, pattern, handler) {
    this.routes.push({ method, pattern, handler });
  }

  // A control endpoint under /__dev/ taking and answering JSON.
  control(method, p, fn) {
    this.route(method, p, async (ctx) => ctx.sendJSON(200, await fn(await ctx.json(), ctx)));
  }

  onReset(fn) {
    this.resetters.push(fn);
  }

  async reset() {
    this.faults = [];
    this.log = [];
    for (const fn of this.resetters) await fn(this.state);
  }

  // The player a request's bearer token names, or null.
  playerFor(req) {
    const auth = req.headers.authorization || "";
    const m = /^Bearer (.+)$/.exec(auth);
    if (!m) return null;
    return (this.state.players || []).find((p) => p.token === m[1]) || null;
  }

  takeFault(method, p) {
    const i = this.faults.findIndex(
      (f) => (f.path === p || (f.prefix && p.startsWith(f.prefix))) && (!f.method || f.method === method),
    );
    if (i < 0) return null;
    const f = this.faults[i];
    if (--f.times <= 0) this.faults.splice(i, 1);
    return f;
  }

  async handle(req, res) {
    const url = new URL(req.url, "http://devserver");
    const entry = { method: req.method, path: url.pathname + url.search };
    if (req.headers.range) entry.range = req.headers.range;
    if (!url.pathname.startsWith("/__dev/")) this.log.push(entry);
    if (this.cors(req, res)) return;
    const fault = url.pathname.startsWith("/__dev/") ? null : this.takeFault(req.method, url.pathname);
    if (fault?.delayMs) await new Promise((r) => setTimeout(r, fault.delayMs));
    if (fault?.drop) return req.socket.destroy();
    const ctx = makeContext(req, res, url, fault, this, entry);
    if (fault?.status) return ctx.send(fault.status, { "content-type": "text/plain" }, Buffer.from(fault.body ?? "fault\n"));
    for (const r of this.routes) {
      if (r.method !== req.method && !(r.method === "GET" && req.method === "HEAD")) continue;
      const m = typeof r.pattern === "string" ? (r.pattern === url.pathname ? [] : null) : r.pattern.exec(url.pathname);
      if (!m) continue;
      ctx.params = m.slice(1);
      try {
        await r.handler(ctx);
      } catch (e) {
        if (!res.headersSent) ctx.sendJSON(500, { error: String(e?.message || e) });
      }
      return;
    }
    ctx.sendJSON(404, { error: "not found" });
  }

  // The page calls from the launcher's own origins; nobody else gets CORS.
  cors(req, res) {
    const origin = req.headers.origin;
    if (!origin || !localOrigin.test(origin)) {
      if (req.method === "OPTIONS") {
        res.writeHead(403).end();
        return true;
      }
      return false;
    }
    res.setHeader("Access-Control-Allow-Origin", origin);
    res.setHeader("Vary", "Origin");
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        "Access-Control-Allow-Methods": "GET, POST, PUT, DELETE, OPTIONS",
        "Access-Control-Allow-Headers": "authorization, content-type",
        "Access-Control-Max-Age": "600",
      });
      res.end();
      return true;
    }
    return false;
  }
}

function makeContext(req, res, url, fault, dev, logEntry) {
  let bodyPromise = null;
  const ctx = {
    req,
    res,
    url,
    params: [],
    dev,
    fault, // the fault bending this request, or null; ctx.send applies it
    logEntry, // this request's line in the log; handlers may add to it
    get player() {
      return dev.playerFor(req);
    },
    body() {
      bodyPromise ??= new Promise((resolve, reject) => {
        const chunks = [];
        req.on("data", (c) => chunks.push(c));
        req.on("end", () => resolve(Buffer.concat(chunks)));
        req.on("error", reject);
      });
      return bodyPromise;
    },
    async json() {
      const b = await ctx.body();
      if (b.length === 0) return {};
      try {
        return JSON.parse(b.toString("utf8"));
      } catch {
        return {};
      }
    },
    // Sends a body, bent by the request's fault if it has one.
    send(status, headers, body) {
      body = Buffer.isBuffer(body) ? body : Buffer.from(String(body));
      if (fault?.extra) body = Buffer.concat([body, Buffer.from("X")]);
      if (fault?.corrupt && body.length > 0) {
        body = Buffer.from(body);
        for (let i = 0; i < body.length; i += 4096) body[i] ^= 0xff;
      }
      res.writeHead(status, { ...headers, "content-length": body.length });
      if (req.method === "HEAD") return res.end();
      logEntry.bytes = body.length;
      if (fault?.cut !== undefined) {
        logEntry.bytes = Math.min(fault.cut, body.length);
        // Dropped once the bytes before the cut are on their way, so all of them arrive.
        return res.write(body.subarray(0, Math.min(fault.cut, body.length)), () =>
          setTimeout(() => req.socket.destroy(), 20),
        );
      }
      res.end(body);
    },
    sendJSON(status, value) {
      ctx.send(status, { "content-type": "application/json" }, Buffer.from(JSON.stringify(value)));
    },
  };
  return ctx;
}
