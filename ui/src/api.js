// The two request clients: the launcher's local API on the page's own origin,
// and the game server at the address the launcher reports.
import { page } from "./state.js";
import { readToken, storeToken } from "./token.js";

let unauthorized = () => {};

// Runs after a 401 has removed the stored token and the profile.
export function onUnauthorized(fn) {
  unauthorized = fn;
}

export function serverBase() {
  const worker = page.launcherState?.settings?.worker;
  return typeof worker === "string" ? worker.replace(/\/+$/, "") : "";
}

// A failed request: the message to show and the answer's status, 0 when no
// answer came (the network or the other side is down).
export class RequestError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

// No answer, or a fault of the server itself: an outage, not a refusal.
export const unreachable = (e) => e?.status === 0 || e?.status >= 500;

async function send(url, init) {
  try {
    return await fetch(url, init);
  } catch (e) {
    if (e?.name === "AbortError" || e?.name === "TimeoutError") throw e;
    throw new RequestError(e?.message || String(e), 0);
  }
}

export async function callLocal(path, body, signal) {
  const init = { method: body === undefined ? "GET" : "POST", headers: { "content-type": "application/json" }, signal };
  if (body !== undefined) init.body = JSON.stringify(body);
  const res = await send(path, init);
  if (!res.ok) {
    // The launcher's error answers are one line of text ended by a line feed.
    throw new RequestError((await res.text()).replace(/\r?\n$/, ""), res.status);
  }
  if (res.status === 204) return undefined;
  return res.json();
}

export async function callServer(method, path, body) {
  const token = readToken();
  const headers = { "content-type": "application/json" };
  if (token) headers.authorization = `Bearer ${token}`;
  const init = { method, headers, credentials: "omit" };
  if (body !== undefined && method !== "GET") init.body = JSON.stringify(body);
  const res = await send(serverBase() + path, init);
  const answer = parseObject(await res.text());
  if (res.status === 401 && token) {
    storeToken("");
    page.profile = null;
    unauthorized();
  }
  if (!res.ok) {
    const message = typeof answer.error === "string" && answer.error ? answer.error : `שגיאה ${res.status}`;
    throw new RequestError(message, res.status);
  }
  return answer;
}

function parseObject(text) {
  try {
    const v = JSON.parse(text);
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}
