// The session token lives only in the page origin's local storage. Storage that
// refuses reads or writes behaves as if no token were stored.
const key = "keld_token";

export function readToken() {
  try {
    return globalThis.localStorage?.getItem(key) || "";
  } catch {
    return "";
  }
}

export function storeToken(token) {
  try {
    if (token) globalThis.localStorage.setItem(key, token);
    else globalThis.localStorage.removeItem(key);
  } catch {
    // nothing to do: the page then runs signed out
  }
}
