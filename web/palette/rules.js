// Which tables each craft offers and what a switch of palette or craft does to a work. Pure.
import { craftOffers, standard221, stockBrand } from "../studio/index.js";

/** True when the table under key is offered for craft (threads, bricks, or beads for every other table). */
export const offers = craftOffers;

/** The keys offered for craft, in the order given. */
export function offeredKeys(keys, craft) {
  return keys.filter((key) => offers(craft, key));
}

/** The table a craft starts on: the standard bead table for beads, else the first one offered. */
export function startKey(keys, craft) {
  const offered = offeredKeys(keys, craft);
  return craft === 0 && offered.includes(standard221) ? standard221 : offered[0];
}

/** The craft a table is made for, for a work that names none that fits: threads 1, bricks 3, else 0. */
export function craftFor(key) {
  if (key.startsWith("DMC")) return 1;
  if (key.startsWith("Brick")) return 3;
  return 0;
}

/**
 * What a switch to table `next` with craft `mode` does to the open work (palette `brand`, craft
 * `craft`): "convert" again from the source picture, "none", or "remap" the cells; `same` tells that the
 * two tables are one family under one craft, so indices and progress carry over unchanged.
 */
export function switchPlan({ hasSource, dirty, touched, next, brand, mode, craft }) {
  const same = mode === craft && stockBrand(next) === stockBrand(brand);
  if (hasSource && !dirty && !(same && touched)) return { action: "convert", same };
  if (next === brand && mode === craft) return { action: "none", same };
  return { action: "remap", same };
}

/** Old index → new index: the identity within one family, else each old colour's nearest new colour. */
export function indexMap(from, to, same, nearest) {
  return same ? from.map((_, i) => i) : nearest(from, to);
}

/** The cells with every colour mapped; empty cells stay −1. */
export function remapCells(cells, map) {
  const out = new Int16Array(cells.length);
  for (let i = 0; i < cells.length; i++) out[i] = cells[i] < 0 ? cells[i] : map[cells[i]];
  return out;
}
