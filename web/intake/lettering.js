// The lettering start "文字": a text drawn large in bold on a transparent picture, which then starts a
// work like a chosen picture (its transparent surroundings switch background removal on).
import { $, dialog, close } from "../work/frame.js";
import { upload } from "../convert/intake.js";
import { letterHint, letterWidth } from "./letters.js";

const fonts = [
  ["sans-serif", "黑体"],
  ["serif", "宋体"],
  ["monospace", "等宽体"],
];

const height = 210;
const margin = 24;

const text = () => $("letterText").value.trim();

function redraw() {
  const t = text();
  const canvas = $("letterView");
  const font = `bold 144px ${$("letterFont").value}`;
  let g = canvas.getContext("2d");
  g.font = font;
  // Sizing the canvas clears it and resets its drawing state.
  canvas.width = Math.ceil(g.measureText(t).width) + 2 * margin;
  canvas.height = height;
  g = canvas.getContext("2d");
  g.font = font;
  g.fillStyle = $("letterColor").value;
  g.textBaseline = "middle";
  g.fillText(t, margin, height / 2);
  // Without a text there is nothing to show: no empty strip of backdrop.
  canvas.hidden = !t;
  $("letterGo").disabled = !t;
  $("letterHint").textContent = letterHint(t);
}

function make() {
  const t = text();
  if (!t) return;
  const canvas = $("letterView");
  close();
  canvas.toBlob((blob) => {
    if (blob) upload(new File([blob], `${t}.png`, { type: "image/png" }), letterWidth(t));
  }, "image/png");
}

/** Opens the lettering dialog. */
export function openLettering() {
  dialog(
    "文字",
    '<label class="row">文字<input id="letterText" type="text" maxlength="20" placeholder="想拼什么字" autocomplete="off"></label>' +
      `<label class="row">字体<select id="letterFont">${fonts.map(([v, n]) => `<option value="${v}">${n}</option>`).join("")}</select></label>` +
      '<label class="row">颜色<input id="letterColor" type="color" value="#202121"></label>' +
      `<canvas id="letterView" class="preview" width="${2 * margin}" height="${height}" aria-hidden="true"></canvas>` +
      '<p id="letterHint"></p>' +
      '<button id="letterGo" class="primary" disabled>做成图纸</button>',
  );
  for (const id of ["letterText", "letterFont", "letterColor"]) $(id).addEventListener("input", redraw);
  $("letterFont").addEventListener("change", redraw);
  $("letterGo").addEventListener("click", make);
  redraw();
}
