// The craft and palette choosers of the adjust panel, the note for works on the legacy table, and
// moving the open work to another table or craft.
import { $, S, toast, palettes, provide, onWire } from "../work/frame.js";
import { checkpoint, install, undo, touched } from "../work/changes.js";
import { live, optionValues, useOptions } from "../adjust/panel.js";
import { overtake } from "../convert/generate.js";
import { nearest, paletteName } from "../studio/index.js";
import { indexMap, offeredKeys, remapCells, startKey, switchPlan } from "./rules.js";

let restoredLegacy = false;

/** True while the legacy-table note is shown (a new picture then starts on the standard table). */
export function legacyShown() {
  return restoredLegacy;
}

/** Shows craft i and the tables it offers, with its first table selected. The work is not changed. */
export function setMode(i) {
  S.mode = i;
  $("craft").value = String(i);
  $("ratioBox").hidden = i !== 2;
  const keys = Object.keys(palettes());
  const select = $("palette");
  select.replaceChildren(...offeredKeys(keys, i).map((key) => new Option(paletteName(key), key)));
  select.value = startKey(keys, i);
  classicNote(false);
}

/** Shows or hides the note for a work on the legacy table. */
export function classicNote(on) {
  restoredLegacy = !!on;
  $("paletteNote").hidden = !on;
}

/**
 * Applies the choosers to the open work: a clean work with a source picture converts again; otherwise
 * the cells are remapped (the same indices within one family, else each colour's nearest), as one undo
 * step with a notice.
 */
export function recolor() {
  const next = $("palette").value;
  // Codes of one table mean nothing in another.
  useOptions({ ...optionValues(), limit: "" });
  if (!S.cells) return;
  // While a new picture's first grid is owed, the grid on screen is the work before: the new work has
  // no hand edits or progress of its own, so the switch converts its picture on the new table.
  const plan = switchPlan({
    hasSource: !!S.source, dirty: S.dirty && !S.owed, touched: !S.owed && touched(), next, brand: S.brand, mode: S.mode, craft: S.craft,
  });
  if (plan.action === "convert") {
    live();
    return;
  }
  if (plan.action === "none") return;
  // The map comes first: should it fail, no undo step is left behind.
  const map = indexMap(S.pal, palettes()[next], plan.same, nearest);
  const cells = remapCells(S.cells, map);
  // Like an undo, a remap must not be overwritten by a conversion scheduled or running for the old table.
  overtake();
  const ink = map[S.ink] ?? 0;
  checkpoint();
  const grid = { w: S.w, h: S.h, brand: next, craft: S.mode, cells, ink };
  if (!plan.same) Object.assign(grid, { zoneDone: {}, finished: new Set() });
  // The notice goes up first, so that a failed save during the refresh replaces it.
  toast(`已换成 ${paletteName(next)}，格子位置没变`, "撤销", () => undo());
  install(grid, { cause: "remap" });
}

provide({ setMode });

onWire(() => {
  $("craft").addEventListener("change", () => {
    setMode(Number($("craft").value));
    recolor();
  });
  $("palette").addEventListener("change", () => {
    classicNote(false);
    recolor();
  });
  $("keepClassic").addEventListener("click", () => {
    classicNote(false);
    toast("新图也用旧版色表");
  });
});
