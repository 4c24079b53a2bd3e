// The tool rail and the brush strip's sizes: the active tool and the brush side.
import { $, all, S, press } from "../work/frame.js";

export const tools = [
  ["Pencil", "画笔"],
  ["Eraser", "橡皮"],
  ["Pipette", "吸色"],
  ["PaintBucket", "填充"],
  ["Hand", "移动"],
];

/** Activates tool k. */
export function choose(k) {
  S.tool = k;
  for (const b of all("#rail [data-tool]")) press(b, b.dataset.tool === k);
  $("work").dataset.tool = k;
  $("stage").classList.toggle("hand", k === "Hand");
}

/** Sets the brush side. */
export function setBrush(n) {
  S.brush = n;
  for (const b of all("#strip [data-brush]")) press(b, Number(b.dataset.brush) === n);
}

/** Wires the tool and brush buttons; starts with the pencil and brush 1. */
export function initRail() {
  for (const b of all("#rail [data-tool]")) b.addEventListener("click", () => choose(b.dataset.tool));
  for (const b of all("#strip [data-brush]"))
    b.addEventListener("click", () => {
      setBrush(Number(b.dataset.brush));
      if (S.tool !== "Eraser") choose("Pencil");
    });
  choose("Pencil");
  setBrush(1);
}
