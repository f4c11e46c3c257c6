// Drawn item pictures kept in the page's own storage, so that a later launch
// shows them without drawing. Keys carry the art's version; pictures of other
// versions are dropped when the store opens. Storage that is missing, full or
// refused only means drawing again.

import { artVersion } from "./art_version.js";

const DB_NAME = "zavu-item-pictures";
const STORE = "pictures";
let opening = null;

const done = (request) =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

function dropOtherVersions(db) {
  const keys = db.transaction(STORE, "readwrite").objectStore(STORE);
  const prefix = `${artVersion}|`;
  const cursor = keys.openKeyCursor();
  cursor.onsuccess = () => {
    const c = cursor.result;
    if (!c) return;
    if (!String(c.key).startsWith(prefix)) keys.delete(c.key);
    c.continue();
  };
}

function openStore() {
  opening ??= (async () => {
    if (!globalThis.indexedDB) return null;
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    const db = await done(request);
    dropOtherVersions(db);
    return db;
  })().catch(() => null);
  return opening;
}

export async function storedPicture(key) {
  try {
    const db = await openStore();
    if (!db) return null;
    const url = await done(db.transaction(STORE).objectStore(STORE).get(`${artVersion}|${key}`));
    return typeof url === "string" && url.startsWith("data:image/png;base64,") ? url : null;
  } catch {
    return null;
  }
}

export async function storePicture(key, url) {
  try {
    const db = await openStore();
    if (db) await done(db.transaction(STORE, "readwrite").objectStore(STORE).put(url, `${artVersion}|${key}`));
  } catch {
    // a full or refused store: the picture is drawn again next time
  }
}

// Whether any picture of the current art is stored.
export async function hasStoredPictures() {
  try {
    const db = await openStore();
    if (!db) return false;
    const mine = IDBKeyRange.bound(`${artVersion}|`, `${artVersion}|\uffff`);
    return (await done(db.transaction(STORE).objectStore(STORE).count(mine))) > 0;
  } catch {
    return false;
  }
}
