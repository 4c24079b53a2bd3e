// The work area's entry: fills the frame's hooks and wires the board, the editor, the tray, the adjust
// panel and the picture chooser once the frame has set the open-work state.
import { provide, onWire, S, $, palettes } from "./frame.js";
import { initBoard, resetView } from "../board/board.js";
import { initEditor, stroke } from "../edit/editor.js";
import { initTray, renderHint } from "../tray/tray.js";
import { initPanel, drawRaw, labels } from "../adjust/panel.js";
import { generate, scout, endConversion } from "../convert/generate.js";
import { initIntake } from "../convert/intake.js";

provide({ resetView, drawRaw, scout, labels, generate, endConversion, renderHint, stroking: () => stroke });

// The palette choice is filled by the craft switch; until that is wired, list every table.
function fillBrands() {
  const select = $("brand");
  if (select.options.length) return;
  for (const key of Object.keys(palettes())) select.add(new Option(key, key));
  select.value = S.brand;
}

onWire(() => {
  initBoard();
  initEditor();
  initTray();
  initPanel();
  initIntake();
  fillBrands();
});
