// The editor: the painting tools, pointers and keys over the board, the mirror, undo and redo controls.
import { $, all, S, hooks } from "../work/frame.js";
import { checkpoint, refresh, takeBack, undo, redo } from "../work/changes.js";
import { select } from "../tray/tray.js";
import { choose } from "./rail.js";
import { paintLine, floodFill, mirrorRows, cellAt } from "./tools.js";
import { drawCell, pan, scale, grid } from "../board/board.js";

const contacts = new Map();
let last = null;
let moving = false;
let distance = 0;
let travel = 0;
// The redo list as it was before the running stroke's checkpoint emptied it.
let strokeRedo = [];

/** True while a pencil or eraser stroke runs (the page-hide handler saves then). */
export let stroke = false;

/** Every undo control is disabled while there is nothing to undo, every redo control likewise. */
export function historyButtons() {
  for (const b of all(".undo")) b.disabled = S.undo.length === 0;
  for (const b of all(".redo")) b.disabled = S.redo.length === 0;
}

/** Flood fill from cell i with the ink. */
export function fill(i) {
  floodFill(S, i, S.ink);
}

/** Paints the brush along the line from the last point to cell p. */
export function draw(p) {
  last = paintLine(S, last, p, S.brush, S.tool === "Eraser" ? -1 : S.ink, drawCell);
}

/** The cell [x, y] under a pointer event within the shown area, or null; keeps the tip line. */
export function point(e) {
  const r = $("board").getBoundingClientRect();
  const { gw, gh } = grid();
  const p = cellAt(e.clientX - r.left, e.clientY - r.top, S.unit, gw, gh);
  if (S.page === "retouch") $("tip").textContent = p ? `第 ${p[0] + 1} 列，第 ${p[1] + 1} 行` : "";
  return p;
}

function mirror() {
  checkpoint();
  mirrorRows(S);
  refresh(true, true);
}

function endStroke(redraw) {
  stroke = false;
  last = null;
  refresh(redraw, true);
}

function down(e) {
  if (!S.cells) return;
  const stage = $("stage");
  stage.setPointerCapture(e.pointerId);
  contacts.set(e.pointerId, e);
  if (contacts.size > 1) {
    const [a, b] = [...contacts.values()];
    distance = Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
    travel = 99;
    if (stroke) {
      // A second finger cancels the stroke: its checkpoint's frame goes back in without reaching redo.
      stroke = false;
      last = null;
      takeBack(strokeRedo);
    }
    moving = true;
    return;
  }
  travel = 0;
  const p = point(e);
  moving = S.page !== "retouch" || S.tool === "Hand" || !p || e.button === 1;
  if (moving) return;
  const i = p[1] * S.w + p[0];
  if (S.tool === "Pipette") {
    if (S.cells[i] >= 0) select(S.cells[i]);
    return;
  }
  if (S.tool === "PaintBucket") {
    checkpoint();
    fill(i);
    refresh(true, true);
    return;
  }
  strokeRedo = S.redo.slice();
  checkpoint();
  stroke = true;
  last = null;
  draw(p);
}

function move(e) {
  const before = contacts.get(e.pointerId);
  if (!before) {
    point(e);
    return;
  }
  contacts.set(e.pointerId, e);
  if (contacts.size >= 2) {
    const [a, b] = [...contacts.values()];
    const d = Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
    if (distance && d) scale(d / distance);
    distance = d;
    return;
  }
  if (moving) {
    const dx = e.clientX - before.clientX;
    const dy = e.clientY - before.clientY;
    travel += Math.abs(dx) + Math.abs(dy);
    pan(dx, dy);
    return;
  }
  const p = point(e);
  if (stroke && p) draw(p);
}

function up(e, cancelled) {
  if (!contacts.has(e.pointerId)) return;
  contacts.delete(e.pointerId);
  if (stroke) endStroke(false);
  if (S.page === "make" && !cancelled && travel < 6) {
    const p = point(e);
    if (p) {
      const { bx, by } = grid();
      const id = S.cells[(by + p[1]) * S.w + bx + p[0]];
      if (id >= 0) hooks.pickHue(id);
    }
  }
  if (!contacts.size) moving = false;
}

// A history step taken while a stroke is being drawn first closes the stroke as an edit of its own, so
// the step takes back the whole stroke; the held pointer then paints no more.
function closeStroke() {
  if (stroke) endStroke(false);
}

function keys(e) {
  if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "z") return;
  if ($("modal").open || (S.page !== "adjust" && S.page !== "retouch")) return;
  const f = document.activeElement;
  if (f && (f.tagName === "TEXTAREA" || (f.tagName === "INPUT" && f.type !== "range"))) return;
  e.preventDefault();
  closeStroke();
  const b = document.querySelector(e.shiftKey ? "#strip .redo" : "#strip .undo");
  if (b && !b.disabled) b.click();
}

/** Wires the mirror, the undo and redo controls, the pointer and the keys. */
export function initEditor() {
  $("mirror").addEventListener("click", () => S.cells && mirror());
  for (const b of all(".undo"))
    b.addEventListener("click", () => {
      closeStroke();
      undo();
    });
  for (const b of all(".redo"))
    b.addEventListener("click", () => {
      closeStroke();
      redo();
    });
  const stage = $("stage");
  stage.addEventListener("pointerdown", (e) => {
    if (e.target.closest("#split, #viewer, #rail, #strip, #hint")) return;
    down(e);
  });
  stage.addEventListener("pointermove", move);
  stage.addEventListener("pointerup", (e) => up(e, false));
  stage.addEventListener("pointercancel", (e) => up(e, true));
  stage.addEventListener("pointerleave", () => {
    if (S.page === "retouch") $("tip").textContent = "";
  });
  document.addEventListener("keydown", keys);
}
