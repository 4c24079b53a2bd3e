// What the work area takes from the page frame, gathered in one place: the open-work state, element
// helpers, hooks, colour tables and plan functions, the engine's page-wide functions, and the few
// operations whose owners are still to come (with the behaviour the work area relies on meanwhile).
import { S } from "../src/state.js";
import { $, all, press, level, toast, dialog, close, narrow } from "../src/dom.js";
import { hooks, provide, onWire } from "../src/hooks.js";
import { heading, opening } from "../src/nav.js";
import { palettes as tables, numbers, things, measure, strays, zoneKey, stockBrand } from "../studio/index.js";

export { heading, opening, S, $, all, press, level, toast, dialog, close, hooks, provide, onWire, measure, strays, zoneKey, stockBrand };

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

/** The stock record of the open work's palette family; the default record until stock is kept. */
export function inventory() {
  return { stock: {}, pack: 100, price: 0 };
}

/** Writes a JSON value to local storage; a failure is reported on the status line and in a toast. */
export function write(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    S.savedNote = "空间不足，保存失败";
    toast("空间不足，保存失败");
    return false;
  }
}

/** True when the open work has assembly progress. */
export function touched() {
  return Object.values(S.zoneDone).some((v) => v === true) || S.finished.size > 0;
}

/** Draws cells one pixel per cell onto a canvas, empty cells transparent. */
export function mini(canvas, cells, w, h, brand) {
  const pal = tables[brand];
  canvas.width = w;
  canvas.height = h;
  const g = canvas.getContext("2d");
  const img = g.createImageData(w, h);
  for (let i = 0; i < w * h; i++) {
    const id = cells[i];
    if (id < 0 || !pal[id]) continue;
    const v = parseInt(pal[id][1].slice(1), 16);
    img.data.set([(v >> 16) & 255, (v >> 8) & 255, v & 255, 255], i * 4);
  }
  g.putImageData(img, 0, 0);
}

// Operations of pages still to come.
export function exportPreview() {}
export function pickHue() {}
