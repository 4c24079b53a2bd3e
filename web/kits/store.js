// The custom kits in the page: their storage under `tovel-kits` and loading them into the tables at
// start-up.
import { palettes } from "../work/frame.js";
import { readKind, write } from "../work/storage.js";
import { keepKit as keep, kitsKey, loadable } from "./rules.js";

/** The stored kits: read afresh each time (anything but an object reads as none), written back whole. */
export const kitStore = {
  read: () => readKind(kitsKey, {}),
  write: (kits) => write(kitsKey, kits),
};

/** Stores a new kit and offers it; false when storage is full (already reported). */
export function keepKit(key, list) {
  return keep(key, list, palettes(), kitStore);
}

/** Adds the stored kits that pass the rules to the tables, in stored order, after the built-in ones. */
export function loadKits() {
  const tables = palettes();
  for (const [key, list] of loadable(kitStore.read(), tables)) tables[key] = list;
}
