// What the work area takes from the page frame, gathered in one place: the open-work state, element
// helpers, hooks, navigation, colour tables and plan functions, and the engine's page-wide functions.
import { S } from "../src/state.js";
import { $, all, press, level, toast, dialog, close, narrow, onNarrow } from "../src/dom.js";
import { hooks, provide, onWire } from "../src/hooks.js";
import { heading, nameTip, opening } from "../src/nav.js";
import { palettes as tables, numbers, things, measure, strays, zoneKey, stockBrand } from "../studio/index.js";

export { heading, nameTip, opening, S, $, all, press, level, toast, dialog, close, hooks, provide, onWire, onNarrow, measure, strays, zoneKey, stockBrand };

export const isNarrow = narrow;
export const palettes = () => tables;
export const measureWord = (craft) => numbers[craft] || numbers[0];
export const materialWord = (craft) => things[craft] || things[0];

/** The engine's page-wide functions (convert, areaGrid, sampleStrokes, lab). */
export function engine() {
  return globalThis;
}

export function lab(r, g, b) {
  return globalThis.lab(r, g, b);
}
