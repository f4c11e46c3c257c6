import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { callLocal, callServer, onUnauthorized, serverBase } from "../../ui/src/api.js";
import { page } from "../../ui/src/state.js";
import { readToken, storeToken } from "../../ui/src/token.js";

// A page origin's storage and the network, as the browser gives them.
const store = new Map();
globalThis.localStorage = {
  getItem: (k) => (store.has(k) ? store.get(k) : null),
  setItem: (k, v) => store.set(k, String(v)),
  removeItem: (k) => store.delete(k),
};
let calls = [];
let answer = () => new Response("{}", { status: 200 });
globalThis.fetch = async (url, init) => {
  calls.push({ url, ...init });
  return answer();
};
let signedOut = 0;
onUnauthorized(() => signedOut++);

beforeEach(() => {
  store.clear();
  calls = [];
  signedOut = 0;
  page.launcherState = { settings: { worker: "http://127.0.0.1:47300" } };
  page.profile = { name: "Noa" };
});

test("serverBase is the worker without trailing slashes, empty before the first state", () => {
  const cases = [
    [null, ""],
    [{}, ""],
    [{ settings: { worker: "" } }, ""],
    [{ settings: { worker: "https://play.example//" } }, "https://play.example"],
    [{ settings: { worker: "https://play.example" } }, "https://play.example"],
  ];
  for (const [state, want] of cases) {
    page.launcherState = state;
    assert.equal(serverBase(), want, JSON.stringify(state));
  }
});

test("callServer sends the token as bearer credentials, JSON bodies and no cookies", async () => {
  storeToken("tok-1");
  answer = () => new Response('{"profile":{"name":"Noa"}}', { status: 200 });
  assert.deepEqual(await callServer("POST", "/api/name", { name: "Noa" }), { profile: { name: "Noa" } });
  await callServer("GET", "/api/me");
  const [post, get] = calls;
  assert.equal(post.url, "http://127.0.0.1:47300/api/name");
  assert.deepEqual(post.headers, { "content-type": "application/json", authorization: "Bearer tok-1" });
  assert.equal(post.body, '{"name":"Noa"}');
  assert.equal(post.credentials, "omit");
  assert.equal(get.method, "GET");
  assert.equal(get.body, undefined);
  storeToken("");
  await callServer("GET", "/api/news");
  assert.deepEqual(calls[2].headers, { "content-type": "application/json" });
});

test("callServer failures carry the server's error or the status code", async () => {
  const cases = [
    [500, "", "שגיאה 500"],
    [502, "<html>bad gateway</html>", "שגיאה 502"],
    [400, '{"error":"השם תפוס"}', "השם תפוס"],
    [403, '{"error":""}', "שגיאה 403"],
    [404, "[1,2]", "שגיאה 404"],
  ];
  for (const [status, body, message] of cases) {
    answer = () => new Response(body, { status });
    await assert.rejects(callServer("GET", "/api/me"), { message }, `${status} ${body}`);
  }
  answer = () => new Response("", { status: 200 });
  assert.deepEqual(await callServer("GET", "/api/news"), {}, "an empty success counts as an empty object");
});

test("a 401 with a stored token signs the page out before the caller sees the error", async () => {
  storeToken("old");
  answer = () => new Response('{"error":"unauthorized"}', { status: 401 });
  await assert.rejects(callServer("GET", "/api/me"), { message: "unauthorized" });
  assert.equal(readToken(), "");
  assert.equal(page.profile, null);
  assert.equal(signedOut, 1);
});

test("a 401 without a stored token changes nothing but the message", async () => {
  answer = () => new Response("", { status: 401 });
  await assert.rejects(callServer("GET", "/api/me"), { message: "שגיאה 401" });
  assert.deepEqual(page.profile, { name: "Noa" });
  assert.equal(signedOut, 0);
});

test("callLocal: GET without a body, POST with one, the JSON type always; 204 answers nothing", async () => {
  answer = () => new Response('{"installed":false}', { status: 200 });
  assert.deepEqual(await callLocal("/api/state"), { installed: false });
  answer = () => new Response(null, { status: 204 });
  assert.equal(await callLocal("/api/play", { token: "t" }), undefined);
  assert.deepEqual(
    calls.map((c) => [c.url, c.method, c.headers["content-type"], c.body]),
    [
      ["/api/state", "GET", "application/json", undefined],
      ["/api/play", "POST", "application/json", '{"token":"t"}'],
    ],
  );
});

test("callLocal fails with the launcher's message without its line feed", async () => {
  answer = () => new Response("busy\n", { status: 409 });
  await assert.rejects(callLocal("/api/uninstall", {}), { message: "busy" });
  answer = () => new Response("המשחק לא מותקן\n", { status: 400 });
  await assert.rejects(callLocal("/api/play", { token: "" }), { message: "המשחק לא מותקן" });
});

test("storage that refuses reads or writes behaves as if no token were stored", () => {
  const saved = globalThis.localStorage;
  globalThis.localStorage = {
    getItem() {
      throw new Error("denied");
    },
    setItem() {
      throw new Error("denied");
    },
    removeItem() {
      throw new Error("denied");
    },
  };
  try {
    assert.equal(readToken(), "");
    assert.doesNotThrow(() => storeToken("x"));
    assert.doesNotThrow(() => storeToken(""));
  } finally {
    globalThis.localStorage = saved;
  }
});
