// The page's storage: JSON values in local storage, the save status under the work's title, and the
// picture store (the indexed database "tovel-images" with its one object store "photos").
import { toast } from "../src/dom.js";
import { heading } from "../src/nav.js";
import { S } from "../src/state.js";

/** Local-storage key of the open work's working copy. */
export const active = "tovel-working";
/** Local-storage key of the library of works. */
export const library = "tovel-library";
/** Local-storage key of the single work of earlier versions (only read). */
export const draft = "tovel-draft";

const database = "tovel-images";
const photos = "photos";

/**
 * The JSON value stored under key; `fallback` when the key is absent, holds null, or cannot be read or
 * parsed. Other values that count as false (false, 0, "") come back as stored.
 */
export function read(key, fallback) {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return fallback;
    const value = JSON.parse(text);
    return value === null ? fallback : value;
  } catch {
    return fallback;
  }
}

/** The JSON kind of a value: "list", "object", or its typeof ("string", "number", "boolean"). */
export function kind(value) {
  if (Array.isArray(value)) return "list";
  return value === null ? "null" : typeof value;
}

/**
 * Like read, for stored collections: a value of another JSON kind than `fallback` (a library that is
 * not a list, kits that are not an object) reads as `fallback`.
 */
export function readKind(key, fallback) {
  const value = read(key, fallback);
  return kind(value) === kind(fallback) ? value : fallback;
}

/** True when the key exists in local storage at all (whatever it holds). */
export function stored(key) {
  try {
    return localStorage.getItem(key) !== null;
  } catch {
    return false;
  }
}

/** True when local storage can be read at all. */
export function readable() {
  try {
    void localStorage.length;
    return true;
  } catch {
    return false;
  }
}

/**
 * Stores data as JSON text under key and answers true. When storing fails (storage full or
 * unavailable) the previous value stays, the status line and a notice say so, and the answer is false.
 */
export function write(key, data) {
  try {
    localStorage.setItem(key, JSON.stringify(data));
    return true;
  } catch {
    savedText("空间不足，保存失败");
    toast("本机空间不足，请先删掉几幅旧作品");
    return false;
  }
}

/** Sets the save status shown under the work's title. */
export function savedText(text) {
  S.savedNote = text;
  heading();
}

function connect() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = indexedDB.open(database, 1);
    } catch (e) {
      reject(e);
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore(photos);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error || new Error("picture store unavailable"));
  });
}

/**
 * The only road to the picture store. `original(key)` reads (resolves with the stored value, or
 * undefined), `original(key, null)` deletes, `original(key, file)` puts file under key. Each call opens
 * its own connection, runs one transaction (writes strictly durable) and closes the connection; the
 * promise resolves when the transaction completes and rejects when the store cannot be opened or the
 * transaction aborts.
 */
export async function original(key, file) {
  const db = await connect();
  try {
    return await new Promise((resolve, reject) => {
      const reading = file === undefined;
      const tx = reading ? db.transaction(photos, "readonly") : db.transaction(photos, "readwrite", { durability: "strict" });
      const store = tx.objectStore(photos);
      let got;
      if (reading) got = store.get(key);
      else if (file === null) store.delete(key);
      else store.put(file, key);
      tx.oncomplete = () => resolve(got ? got.result : undefined);
      tx.onabort = () => reject(tx.error || new Error("picture store transaction aborted"));
    });
  } finally {
    db.close();
  }
}

