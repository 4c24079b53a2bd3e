// The kit dialog behind "用自己的品牌或套装": a name and the colour lines, filled by hand or taken out of the
// table chosen when the dialog opened; saving keeps the kit and moves the open work onto it.
import { $, toast, dialog, close, palettes } from "../work/frame.js";
import { recolor, setMode } from "../palette/switch.js";
import { extract, parseLines } from "./lines.js";
import { kitName, kitPrefix, nameLimit, taken } from "./rules.js";
import { keepKit, kitStore } from "./store.js";

const nameTaken = "请使用新的中文、字母或数字名称";

/** Opens the kit dialog on the table selected in the palette chooser. */
export function openKits() {
  const base = palettes()[$("palette").value] || [];
  dialog(
    "自己的品牌或套装",
    '<p class="small">每行填写色号和 HEX 颜色，或从当前色卡提取已有色号。另存为新套装，旧草稿仍使用原色卡。</p>' +
      `<input id="kitName" type="text" maxlength="${nameLimit}" autocomplete="off" placeholder="品牌 / 套装名（不超过 24 字）" aria-label="品牌 / 套装名" data-enter="kitSave">` +
      '<div class="pair"><input id="kitCodes" type="text" autocomplete="off" placeholder="例如 A1 A2 H7" aria-label="色号" data-enter="pickKit">' +
      '<button id="pickKit" class="line">从当前色卡提取</button></div>' +
      '<label class="stack"><span>套装颜色</span><textarea id="kitData" rows="7" spellcheck="false" placeholder="A1 #FAF5CD"></textarea></label>' +
      '<button id="kitSave" class="primary">保存并选用</button>',
  );
  $("pickKit").addEventListener("click", () => {
    const got = extract($("kitCodes").value, base);
    if (got.refused) toast(got.refused);
    else $("kitData").value = got.lines;
  });
  $("kitSave").addEventListener("click", save);
}

function save() {
  const key = kitPrefix + $("kitName").value.trim();
  if (!kitName(key) || taken(key, palettes(), kitStore.read())) {
    toast(nameTaken);
    return;
  }
  const got = parseLines($("kitData").value);
  if (got.refused) {
    toast(got.refused);
    return;
  }
  // A full storage has been reported; the dialog stays open with what was typed.
  if (!keepKit(key, got.list)) return;
  setMode(0);
  $("palette").value = key;
  close();
  recolor();
  // Replaces the switch's own notice.
  toast("套装已经用上了");
}

/** Wires the button that opens the dialog. */
export function wireKits() {
  $("sets").addEventListener("click", openKits);
}
