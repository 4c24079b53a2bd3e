// The editor: the after-change refresh, undo frames, the tools, pointers and keys over the board.
import { $, all, S, press, hooks, palettes, measureWord, materialWord, heading, exportPreview, pickHue } from "../work/frame.js";
import { drawTray, updateInk, renderHint, select } from "../tray/tray.js";
import { optionValues, useOptions, settings, drawRaw, labels } from "../adjust/panel.js";
import { cancelPending, bumpJob, scout } from "../convert/generate.js";
import { countColors, pushCheckpoint, moveFrame, invalidateProgress, boardCount } from "./history.js";
import { paintLine, floodFill, mirrorRows, cellAt } from "./tools.js";
import { paint, drawCell, place, scale, resetView, grid } from "../board/board.js";

export const tools = [
  ["Pencil", "画笔"],
  ["Eraser", "橡皮"],
  ["Pipette", "吸色"],
  ["PaintBucket", "填充"],
  ["Hand", "移动"],
];

const contacts = new Map();
let last = null;
let moving = false;
let distance = 0;
let travel = 0;
// The redo list as it was before the running stroke's checkpoint emptied it.
let strokeRedo = [];

/** True while a pencil or eraser stroke runs (the page-hide handler saves then). */
export let stroke = false;

/** The after-change hub every change of the grid, palette, name or board specification ends in. */
export function refresh(redraw = true, changed = false) {
  const top = S.undo[S.undo.length - 1];
  if (changed && S.dirty && top && top.brand === S.brand && top.cells.length === S.cells.length && top.w === S.w) {
    invalidateProgress({ cells: S.cells, before: top.cells, w: S.w, plate: S.spec.plate, zoneDone: S.zoneDone, finished: S.finished });
  }
  if (redraw) paint();
  for (const b of all(".undo")) b.disabled = S.undo.length === 0;
  for (const b of all(".redo")) b.disabled = S.redo.length === 0;
  $("title").title = S.name;
  const dims = $("dims");
  if (dims) dims.textContent = `${S.w} × ${S.h} 格`;
  const { counts, beads } = countColors(S.cells);
  S.counts = counts;
  const fig = (id, text) => {
    const el = $(id);
    if (el) el.textContent = text;
  };
  fig("statUnit", measureWord(S.craft) + materialWord(S.craft));
  fig("statBeads", String(beads));
  fig("statColors", String(counts.length));
  fig("trayTitle", `${counts.length} 种颜色`);
  fig("statBoards", String(boardCount(S.w, S.h, S.spec.plate)));
  heading();
  hooks.persist();
  drawTray();
  updateInk();
  if (S.page === "retouch") renderHint();
  else if (S.page === "prep") hooks.renderPrep();
  else if (S.page === "make") hooks.renderMake();
  else if (S.page === "export") exportPreview();
}

/** The editing state of this moment. */
export function frame() {
  return {
    zoneDone: { ...S.zoneDone },
    cells: Int16Array.from(S.cells),
    brand: S.brand,
    ink: S.ink,
    finished: [...S.finished],
    w: S.w,
    h: S.h,
    craft: S.craft,
    dirty: S.dirty,
    options: optionValues(),
    area: S.area,
    size: $("size").value,
  };
}

/** Installs an undo frame. */
export function useFrame(f) {
  const resized = f.w !== S.w || f.h !== S.h || JSON.stringify(f.area) !== JSON.stringify(S.area);
  Object.assign(S, {
    zoneDone: { ...f.zoneDone },
    cells: Int16Array.from(f.cells),
    brand: f.brand,
    ink: f.ink,
    w: f.w,
    h: f.h,
    craft: f.craft,
    dirty: f.dirty,
    area: f.area,
  });
  S.pal = palettes()[f.brand];
  S.finished = new Set(f.finished);
  S.hue = -1;
  useOptions(f.options);
  hooks.setMode(f.craft);
  $("brand").value = f.brand;
  $("size").value = f.size;
  S.applied = settings();
  if (resized) {
    resetView();
    drawRaw();
  }
  labels();
}

/** Records the state before an edit; more than 40 frames drop the oldest. */
export function checkpoint() {
  pushCheckpoint(S.undo, frame());
  S.redo.length = 0;
  S.dirty = true;
}

/** One step of undo (undo → redo) or redo (redo → undo). */
export function historyMove(from, to) {
  if (!from.length) return;
  cancelPending();
  bumpJob();
  useFrame(moveFrame(from, to, frame()));
  refresh();
  if (S.page === "adjust") scout();
}

export const undo = () => historyMove(S.undo, S.redo);
export const redo = () => historyMove(S.redo, S.undo);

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
      const f = S.undo.pop();
      stroke = false;
      last = null;
      useFrame(f);
      S.redo.push(...strokeRedo);
      refresh();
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
    S.panX += dx;
    S.panY += dy;
    place();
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
      if (id >= 0) pickHue(id);
    }
  }
  if (!contacts.size) moving = false;
}

function keys(e) {
  if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "z") return;
  if ($("modal").open || (S.page !== "adjust" && S.page !== "retouch")) return;
  const f = document.activeElement;
  if (f && (f.tagName === "TEXTAREA" || (f.tagName === "INPUT" && f.type !== "range"))) return;
  e.preventDefault();
  const b = document.querySelector(e.shiftKey ? "#strip .redo" : "#strip .undo");
  if (b && !b.disabled) b.click();
}

/** Wires the rail, the brush strip, the pointer and the keys. */
export function initEditor() {
  for (const b of all("#rail [data-tool]")) b.addEventListener("click", () => choose(b.dataset.tool));
  for (const b of all("#strip [data-brush]"))
    b.addEventListener("click", () => {
      setBrush(Number(b.dataset.brush));
      if (S.tool !== "Eraser") choose("Pencil");
    });
  $("mirror").addEventListener("click", () => S.cells && mirror());
  for (const b of all(".undo")) b.addEventListener("click", undo);
  for (const b of all(".redo")) b.addEventListener("click", redo);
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
  choose("Pencil");
  setBrush(1);
}
