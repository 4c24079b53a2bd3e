// The QR start "二维码": a text (typed, or read from a picture of an existing code) becomes a grid in the
// darkest and lightest colours of the selected table, ready for the preparation page.
import { $, S, dialog, close, toast, palettes, lab } from "../work/frame.js";
import { selection } from "../adjust/panel.js";
import { shelve } from "../work/library.js";
import { restore } from "../work/restore.js";
import { go } from "../src/nav.js";
import { nearest } from "../studio/index.js";
import { qrPreview } from "./qr.js";
import { readCode } from "./reader.js";

const cell = 6;
const unreadText = "未能识别，请上传清晰、完整的二维码";

function lightness(hex) {
  const v = parseInt(hex.slice(1), 16);
  return lab((v >> 16) & 255, (v >> 8) & 255, v & 255)[0];
}

// The table's swatches nearest black and white, as the preview needs them.
function inks(pal) {
  const [dark, light] = nearest([["", "#000000"], ["", "#ffffff"]], pal);
  const swatch = (index) => ({ index, code: pal[index][0], lightness: lightness(pal[index][1]) });
  return { dark: swatch(dark), light: swatch(light) };
}

function paint(canvas, { n, cells }, pal) {
  canvas.width = n * cell;
  canvas.height = n * cell;
  const g = canvas.getContext("2d");
  for (let i = 0; i < cells.length; i++) {
    g.fillStyle = pal[cells[i]][1];
    g.fillRect((i % n) * cell, Math.floor(i / n) * cell, cell, cell);
  }
}

/** Opens the QR dialog on the table selected in the panel. */
export function openQr() {
  // The table is fixed for as long as the dialog is open.
  const key = selection().brand;
  const pal = palettes()[key];
  const { dark, light } = inks(pal);
  dialog(
    "二维码",
    '<textarea id="qrText" maxlength="900" placeholder="输入网址或文字" aria-label="二维码内容"></textarea>' +
      // The platform's own file control would show its own words: a button with the caption opens it.
      '<button id="qrPick" class="soft" data-i="ScanQrCode">识别已有二维码</button><input id="qrPicture" type="file" accept="image/*" hidden>' +
      '<p class="small">使用当前色卡的深浅两色，四周保留 4 格静区。请在拼制前扫码检查。</p>' +
      '<canvas id="qrView" class="preview" width="0" height="0" aria-hidden="true"></canvas>' +
      '<p id="qrInfo" class="num"></p>' +
      '<button id="qrGo" class="primary" disabled>做成图纸</button>',
  );
  const area = $("qrText");
  const canvas = $("qrView");
  let grid = null;
  const preview = () => {
    $("qrGo").disabled = true;
    canvas.width = 0;
    canvas.height = 0;
    const shown = qrPreview(area.value, globalThis.qrcode, dark, light);
    grid = shown.grid;
    $("qrInfo").textContent = shown.info;
    if (!grid) return;
    paint(canvas, grid, pal);
    $("qrGo").disabled = false;
  };
  area.addEventListener("input", preview);
  const picture = $("qrPicture");
  $("qrPick").addEventListener("click", () => picture.click());
  picture.addEventListener("change", async () => {
    const file = picture.files && picture.files[0];
    if (!file) return;
    // Cleared, so that choosing the same picture again reads it again.
    picture.value = "";
    const text = await readCode(file);
    if (text === null) {
      toast(unreadText);
      return;
    }
    // Only the dialog that asked takes the text.
    if (!area.isConnected || !$("modal").open) return;
    area.value = text;
    preview();
  });
  $("qrGo").addEventListener("click", () => {
    if (!grid || !shelve()) return;
    const record = {
      name: "二维码",
      w: grid.n,
      h: grid.n,
      cells: grid.cells,
      brand: key,
      craft: selection().craft,
      spec: { ...S.spec },
      options: {},
      stage: "prep",
    };
    if (!restore(record)) return;
    close();
    go("prep");
  });
  preview();
}
