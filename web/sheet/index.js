// The sheet file in the page: saved from the project dialog through the one save road, and read from
// the sheet chooser or from a JSON file brought in as a picture, opening as a new work.
import { $, S, toast, close, palettes, provide } from "../work/frame.js";
import { snapshot } from "../work/persist.js";
import { openWork } from "../work/library.js";
import { saveBlob } from "../exporting/save.js";
import { stateOf } from "../home/status.js";
import { kitStore } from "../kits/store.js";
import { offers } from "../palette/rules.js";
import { paletteName } from "../studio/index.js";
import { newId } from "../src/ids.js";
import { notSheet, readSheet, sheetOf } from "./format.js";

/**
 * Saves the open work as a sheet file under `name` (the name typed in the project dialog); the open work
 * keeps its own name. The dialog closes once the file is saved and stays open otherwise.
 */
export async function saveSheet(name) {
  const text = JSON.stringify(sheetOf(snapshot(), name, S.pal));
  let saved;
  try {
    saved = await saveBlob(new Blob([text], { type: "application/json" }), "json", name);
  } catch {
    saved = false;
  }
  if (!saved) {
    toast("没有保存，请重试");
    return;
  }
  // Only the dialog that asked: another may have been opened meanwhile.
  if ($("sheetSave")) close();
  toast("图纸文件已保存");
}

/** Opens a sheet file as a new work on the page its status leads to, or says that it is none. */
export async function sheetFile(file) {
  if (!file) return;
  let text;
  try {
    text = await file.text();
  } catch {
    toast(notSheet);
    return;
  }
  const known = new Set(Object.keys(palettes()));
  readSheet(text, {
    tables: palettes(),
    kits: kitStore,
    makeId: newId,
    // Like a picture brought in, a file that reads as a work closes a dialog of the work before.
    open: (work) => {
      close();
      openWork(work, stateOf(work).to);
    },
    refuse: toast,
  });
  // A kit kept from a file that did not open (refused, or the open work kept) still joins the palette
  // chooser, the table chosen there staying as it is; an opened work has refilled the chooser already.
  offerNew(known);
}

function offerNew(known) {
  const chooser = $("palette");
  const listed = new Set([...chooser.options].map((o) => o.value));
  for (const key of Object.keys(palettes()))
    if (!known.has(key) && !listed.has(key) && offers(S.mode, key)) chooser.append(new Option(paletteName(key), key));
}

provide({ saveSheet, sheetFile });
