// The blank board "空白画板": a new work of empty cells at a chosen size, drawn from the first bead on.
import { $, S, dialog, close, palettes } from "../work/frame.js";
import { field, fits } from "../src/dom.js";
import { useInk } from "../work/changes.js";
import { shelve } from "../work/library.js";
import { restore } from "../work/restore.js";
import { go } from "../src/nav.js";
import { nearest, standard221 } from "../studio/index.js";

const presets = [29, 52, 104];

/** The record a blank board starts from; `restore` fills in the rest. */
export function blankRecord(w, h) {
  return {
    name: "空白画板",
    w,
    h,
    cells: new Array(w * h).fill(-1),
    // A bead work keeps its table; any other craft's table means nothing for beads.
    brand: S.craft === 0 ? S.brand : standard221,
    craft: 0,
    spec: { ...S.spec },
    options: {},
    edited: true,
    stage: "retouch",
  };
}

function start() {
  if (!fits("blankWidth", "blankHeight")) return;
  if (!shelve()) return;
  const record = blankRecord(Number($("blankWidth").value), Number($("blankHeight").value));
  if (!restore(record)) return;
  // Drawing starts in the colour nearest to black.
  useInk(nearest([["", "#151515"]], palettes()[record.brand])[0]);
  close();
  go("retouch");
}

/** Opens the blank-board dialog. */
export function openBlank() {
  dialog(
    "空白画板",
    field("blankWidth", "宽度 · 格", 29, 12, 500) +
      field("blankHeight", "高度 · 格", 29, 1, 500) +
      `<div class="pair">${presets.map((n) => `<button class="soft" data-preset="${n}">${n}</button>`).join("")}</div>` +
      '<button id="blankGo" class="primary">开始画</button>',
  );
  for (const button of $("body").querySelectorAll("[data-preset]"))
    button.addEventListener("click", () => {
      $("blankWidth").value = button.dataset.preset;
      $("blankHeight").value = button.dataset.preset;
    });
  $("blankGo").addEventListener("click", start);
}
