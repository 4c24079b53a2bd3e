// The assembly page: one board at a time and one colour at a time. The panel names the colour being
// placed, marks it done, lists the board's colours, shows the progress and a map to jump between boards.
// Marks and jumps are saved at once; they are not undo steps and leave the hand-edit flag alone.
import { $, S, hooks, provide, onWire, toast, zoneKey, measureWord, lab, heading } from "../work/frame.js";
import { on } from "../work/changes.js";
import { glyph } from "../src/dom.js";
import { esc } from "../src/markup.js";
import { go } from "../src/nav.js";
import { info } from "../studio/index.js";
import { bead } from "../tray/tray.js";
import { paint, resetView } from "../board/board.js";
import { chooseUse } from "../exporting/page.js";
import { drawMap } from "../prep/map.js";
import { mapHit } from "../prep/boards.js";
import { order, unfinished, clampBoard, entryBoard, currentHue, guideState, guideTexts, progressLine, stepLine,
  previousHue, nextHue, toggleMark } from "./guide.js";

// What the last render showed, for the buttons it wired: the board's order, the main action, the line.
let shown = { list: [], index: -1, state: "empty", next: -1, count: 0 };
let line = "";

const lightness = new Map();
function darkness(id) {
  const hex = S.pal[id][1];
  let L = lightness.get(hex);
  if (L === undefined) {
    const v = parseInt(hex.slice(1), 16);
    L = lab((v >> 16) & 255, (v >> 8) & 255, v & 255)[0];
    lightness.set(hex, L);
  }
  return L;
}

const key = (b, id) => zoneKey(b.x, b.y, S.spec.plate, id);

/** The tally of the open work, or null (with the message shown) for a plan the tiling refuses. */
function tallied() {
  try {
    return info(S);
  } catch (e) {
    toast(e.message);
    return null;
  }
}

/** Moves `at` off a complete board to the next unfinished one (called on entering the page). */
export function firstBoard() {
  const t = tallied();
  if (t) S.at = entryBoard(t.boards, S.at);
}

function colourList(b, list, word) {
  return list
    .map(([id, n]) => {
      const done = b.done.has(id);
      const now = id === S.hue;
      const note = done ? "拼好了" : now ? "正在拼" : "";
      return `<button class="hue${now ? " on" : ""}${done && !now ? " faded" : ""}" data-id="${id}" aria-pressed="${now}">` +
        `${bead(id)}<b>${esc(S.pal[id][0])}</b><span class="num">${n} ${word}</span><small>${note}</small></button>`;
    })
    .join("");
}

/** Renders the panel and repaints the current board. */
export function renderMake() {
  if (!S.cells || !S.pal) return;
  const t = tallied();
  if (!t) return;
  const word = measureWord(S.craft);
  S.at = clampBoard(S.at, t.boards.length);
  const b = t.boards[S.at];
  const list = order(b, darkness);
  S.hue = currentHue(b, list, S.hue);

  line = progressLine(t.made, t.total, word);
  $("makeName").textContent = S.name;
  $("makeLine").textContent = line;
  $("makeBar").max = Math.max(1, t.total);
  $("makeBar").value = t.made;

  const index = list.findIndex(([id]) => id === S.hue);
  const next = unfinished(t.boards, S.at);
  const state = guideState(S.hue, t.total, next);
  const done = S.hue >= 0 && b.done.has(S.hue);
  const texts = guideTexts({
    state, code: S.hue >= 0 ? S.pal[S.hue][0] : "", beads: S.hue >= 0 ? b.used.get(S.hue) : 0, done,
    at: S.at, boardBeads: b.total, next, total: t.total, measure: word,
  });
  shown = { list, index, state, next, count: t.boards.length };

  $("hueBead").innerHTML = state === "colour" ? bead(S.hue, "big") : state === "empty" ? "" : `<i class="tick">${glyph("Check")}</i>`;
  $("hueCode").textContent = texts.main;
  $("hueCode").classList.toggle("large", state === "colour");
  $("hueNote").textContent = texts.second;
  $("hueStep").textContent = stepLine(index, list.length);
  const main = $("markHue");
  main.innerHTML = `${glyph(texts.icon)}<span>${esc(texts.action)}</span>`;
  main.disabled = t.total === 0 && state !== "empty";
  $("prevHue").disabled = previousHue(list, index) < 0;

  $("hueTitle").textContent = `第 ${S.at + 1} 块板的颜色`;
  $("hueList").innerHTML = colourList(b, list, word);

  const many = t.boards.length >= 2;
  $("boardsArea").hidden = !many;
  if (many) {
    $("boardsCount").textContent = `共 ${t.boards.length} 块板`;
    $("prevBoard").disabled = S.at === 0;
    $("nextBoard").disabled = S.at === t.boards.length - 1;
    drawMap($("makeMap"), t.boards, S.at);
  }
  heading();
  paint();
}

/** The panel's progress line (the narrow header shows it as its status line). */
export function completed() {
  return line;
}

/** Makes colour id the one being placed. */
export function pickHue(id) {
  S.hue = id;
  renderMake();
}

/** Goes to board i with no colour chosen, fits the view and saves. */
export function jump(i) {
  S.at = i;
  S.hue = -1;
  renderMake();
  resetView();
  hooks.persist();
}

/** Toggles the done mark of the colour being placed on the current board, then renders and saves. */
export function mark() {
  const t = tallied();
  if (!t || S.hue < 0) return;
  S.at = clampBoard(S.at, t.boards.length);
  const b = t.boards[S.at];
  const hue = S.hue;
  const nowDone = toggleMark({ boards: t.boards, board: S.at, hue, zoneDone: S.zoneDone, finished: S.finished, key });
  if (nowDone) S.hue = nextHue(order(b, darkness), hue, b.done);
  renderMake();
  hooks.persist();
}

function mainAction() {
  if (shown.state === "colour") mark();
  else if (shown.state === "empty") go("retouch");
  else if (shown.state === "board") jump(shown.next);
  else {
    chooseUse("effect");
    go("export");
  }
}

/** Where the map's picture stands on screen: the canvas without its border (the narrow layout frames it). */
function pictureBox(canvas) {
  const r = canvas.getBoundingClientRect();
  const css = getComputedStyle(canvas);
  const edge = (side) => parseFloat(css[`border${side}Width`]) + parseFloat(css[`padding${side}`]);
  const left = edge("Left"), top = edge("Top");
  return { left: r.left + left, top: r.top + top, width: r.width - left - edge("Right"), height: r.height - top - edge("Bottom") };
}

function mapPress(e) {
  const box = pictureBox($("makeMap"));
  const i = mapHit(e.clientX - box.left, e.clientY - box.top, box.width, box.height, S.w, S.h, S.spec.plate, shown.count);
  if (i >= 0) jump(i);
}

provide({ firstBoard, renderMake, completed, pickHue });
on("page", ({ page }) => page === "make" && renderMake());

onWire(() => {
  $("markHue").addEventListener("click", mainAction);
  $("prevHue").addEventListener("click", () => {
    const id = previousHue(shown.list, shown.index);
    if (id >= 0) pickHue(id);
  });
  $("hueList").addEventListener("click", (e) => {
    const button = e.target.closest("button.hue");
    if (button) pickHue(Number(button.dataset.id));
  });
  $("prevBoard").addEventListener("click", () => S.at > 0 && jump(S.at - 1));
  $("nextBoard").addEventListener("click", () => S.at + 1 < shown.count && jump(S.at + 1));
  $("makeMap").addEventListener("click", mapPress);
});
