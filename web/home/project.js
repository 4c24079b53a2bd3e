// The project dialog behind the work's title: renaming the open work, filing a copy of it, and (where
// the sheet file is offered) saving it as a sheet file.
import { $, S, toast, dialog, close, hooks } from "../work/frame.js";
import { refresh } from "../work/changes.js";
import { libraryEntries, snapshot, write } from "../work/works.js";
import { library } from "../work/storage.js";
import { emptyHooks } from "../src/hooks.js";
import { env } from "../src/env.js";
import { newId } from "../src/ids.js";
import { copyName, nameLimit, typedName } from "./rules.js";

/** The sheet-file button is offered once its writer exists, and never in an Android client. */
function sheetOffered() {
  return !env.android && !emptyHooks().includes("saveSheet");
}

/**
 * Opens the project dialog; nothing while the open work has no grid of its own (none yet, or a new
 * work's first grid still owed: the grid on screen is then the work before, and its first grid would
 * bring its own name).
 */
export function projectDialog() {
  if (!S.cells || S.owed) return;
  const sheet = sheetOffered();
  dialog(
    "这幅作品",
    `<label class="stack"><span>名字</span><input id="draftName" type="text" maxlength="${nameLimit}" autocomplete="off" data-enter="store"></label>` +
      '<button id="store" class="primary">保存名字</button>' +
      '<div class="pair"><button id="duplicate" class="line" data-i="Copy">存个副本</button>' +
      (sheet ? '<button id="sheetSave" class="line" data-i="FileDown">存成图纸文件</button>' : "") +
      "</div>" +
      '<p class="small">副本留在这台设备上，可以放心试改。' +
      (sheet ? "图纸文件可以在另一台设备上用「打开图纸」接着做，不包含原图。" : "") +
      "</p>",
  );
  const field = $("draftName");
  field.value = S.name;
  field.select();
  const typed = () => typedName(field.value, S.name);
  $("store").addEventListener("click", () => {
    S.name = typed();
    close();
    refresh(false);
  });
  $("duplicate").addEventListener("click", () => fileCopy(typed()));
  if (sheet) $("sheetSave").addEventListener("click", () => hooks.saveSheet(typed()));
}

// A copy of the open work, under a new identity and sharing its picture, goes to the front of the
// library; the open work stays as it is. A failed write has been reported and keeps the dialog open.
function fileCopy(typed) {
  const copy = { ...snapshot(), id: newId(), name: copyName(typed, S.name) };
  if (!write(library, [copy, ...libraryEntries()])) return;
  close();
  toast("副本在首页「全部作品」里");
}
