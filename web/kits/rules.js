// The form of a custom colour kit: its key, its list of swatches, which stored kits load at start-up and
// which keys are taken. Pure: callers pass the tables and the stored kits.

/** Local-storage key of the custom kits: one object mapping each kit's key to its [code, hex] list. */
export const kitsKey = "tovel-kits";

/** What every kit's key begins with. */
export const kitPrefix = "自定 ";

/** The longest kit, as long as the longest built-in table. */
export const kitLimit = 291;

/** The longest name after the prefix. */
export const nameLimit = 24;

const keyForm = new RegExp(`^${kitPrefix}[A-Za-z0-9_\\u4E00-\\u9FA5 -]{1,${nameLimit}}$`);
/** A colour code: 1 to 10 of A–Z, 0–9 and "-". */
export const codeForm = /^[A-Z0-9-]{1,10}$/;
const hexForm = /^#[0-9A-Fa-f]{6}$/;

/** True when key is a kit's key: the prefix and a name of 1 to 24 letters, digits, "_", CJK ideographs, spaces or "-". */
export function kitName(key) {
  return typeof key === "string" && keyForm.test(key);
}

/**
 * True for a list of 1 to 291 swatches, each a list starting with a code and a colour "#RRGGBB" (either
 * letter case). Further elements of a swatch are carried along; codes need not be unique.
 */
export function kitValid(value) {
  if (!Array.isArray(value) || value.length < 1 || value.length > kitLimit) return false;
  return value.every((s) => Array.isArray(s) && typeof s[0] === "string" && codeForm.test(s[0]) && typeof s[1] === "string" && hexForm.test(s[1]));
}

/** True for a plain object (the stored kits read as one). */
export const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

/**
 * The stored kits that load, in stored order after the tables already there: each entry whose key and
 * list pass the rules and whose key no table has yet. The others are left out without a word.
 */
export function loadable(stored, tables) {
  if (!isObject(stored)) return [];
  return Object.entries(stored).filter(([key, list]) => kitName(key) && kitValid(list) && !Object.hasOwn(tables, key));
}

/**
 * True when no new kit may take key: a table holds it, or the stored kits do (an entry skipped at start-up
 * stays stored, and works on it must never reopen with another kit's colours).
 */
export function taken(key, tables, stored) {
  return Object.hasOwn(tables, key) || (isObject(stored) && Object.hasOwn(stored, key));
}

/** The stored kits with one more after them (spreading copies own keys such as "__proto__" as data). */
export function withKit(stored, key, list) {
  return { ...(isObject(stored) ? stored : {}), [key]: list };
}

/**
 * Keeps a new kit: reads the stored kits afresh through `store` ({read() → object, write(object) →
 * boolean}), writes them back whole with the kit added, and only then adds it to `tables`. False when
 * the write failed (the store has reported it); nothing has changed then.
 */
export function keepKit(key, list, tables, store) {
  if (!store.write(withKit(store.read(), key, list))) return false;
  tables[key] = list;
  return true;
}
