// The built-in colour tables (from the palettes script's tableData) and their names and families.

/** The default table of new bead works and of the built-in sample. */
export const standard221 = "MARD 221 · 通用";

/** Palette key → list of [code, "#RRGGBB"], built-in tables first, in their stored order. */
export const palettes = {};
for (const [key, list] of Object.entries(globalThis.tableData || {})) palettes[key] = list;

/** The family a table shares stock and progress with. */
export function stockBrand(key) {
  return key === standard221 ? "MARD 221" : key;
}

/** The name a table is shown by. */
export function paletteName(key) {
  return key === "MARD 221" ? "MARD 221 · 旧版" : key;
}

/** Measure word and material word, indexed by craft: 0 fuse beads, 1 cross-stitch, 2 crochet, 3 bricks. */
export const numbers = ["颗", "针", "针", "块"];
export const things = ["豆子", "绣线", "毛线", "积木"];

/**
 * Whether a craft offers the table with that key: threads are the tables whose key begins "DMC", bricks
 * those beginning "Brick", beads every other table (custom kits, whose keys begin "自定 ", included).
 * An unknown craft offers none.
 */
export function craftOffers(craft, key) {
  const thread = key.startsWith("DMC");
  const brick = key.startsWith("Brick");
  if (craft === 0) return !thread && !brick;
  if (craft === 1 || craft === 2) return thread;
  if (craft === 3) return brick;
  return false;
}

/** Each swatch of from mapped to the nearest of to (the engine's colour model). */
export function nearest(from, to) {
  return globalThis.nearest(from, to);
}

/** sRGB to Oklab (the engine's colour model). */
export function lab(r, g, b) {
  return globalThis.lab(r, g, b);
}
