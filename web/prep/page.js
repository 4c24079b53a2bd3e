// The preparation page: the bead list against the family's stock with its inputs, the pack field, the
// shopping box with the list to copy, the board plan with its map, and the start button.
import { $, S, hooks, provide, onWire, toast, measure, materialWord, measureWord } from "../work/frame.js";
import { on } from "../work/changes.js";
import { read, write } from "../work/storage.js";
import { glyph } from "../src/dom.js";
import { esc } from "../src/markup.js";
import { info } from "../studio/index.js";
import { bead, swap } from "../tray/tray.js";
import { readStock, stockKey, withCount, shortage, shortRows, brandWord, priceLine, prepHeading, startLabel, listText,
  countFits, packLimit } from "./stock.js";
import { boardName, sizeLine, beadLine } from "./boards.js";
import { drawMap } from "./map.js";
import { copyText } from "./clipboard.js";
import { boardDialog } from "./board-dialog.js";

/** The stock record of the open work's palette family, or the empty record. */
export function inventory() {
  return readStock(read(stockKey(S.brand), null));
}

/** Stores the family's record; false when the storage refused it (already reported). */
export function keepStock(record) {
  return write(stockKey(S.brand), record);
}

/** What the open work needs to buy against the stored stock. */
export function current() {
  return shortage(S.counts, S.pal, inventory());
}

function ledgerRow(r, word) {
  const code = esc(S.pal[r.id][0]);
  return `<div class="lrow" role="row" data-id="${r.id}">` +
    `<span role="cell" class="lcolor">${bead(r.id)}<span class="lcode"><b>${code}</b><small class="narrow">要用 ${r.n} ${word}</small></span></span>` +
    `<span role="cell" class="lneed num">${r.n}</span>` +
    `<span role="cell" class="lhave"><span class="narrow">有</span><input type="number" min="0" max="9999999" step="1" inputmode="numeric"` +
    ` required value="${r.have}" data-code="${code}" aria-label="${code} 家里有"></span>` +
    `<span role="cell" class="llack"></span></div>`;
}

function drawLedger(s) {
  const word = measureWord(S.craft);
  const ledger = $("ledger");
  if (s.rows.length === 0) {
    ledger.innerHTML = `<p class="none">还没有用到颜色。先去「修图」画几格。</p>`;
    return;
  }
  const head = `<div class="lrow lhead" role="row"><span role="columnheader">颜色</span><span role="columnheader">要用</span>` +
    `<span role="columnheader">家里有</span><span role="columnheader">还差</span></div>`;
  ledger.innerHTML = head + s.rows.map((r) => ledgerRow(r, word)).join("");
}

/** Fills in everything that follows from the shortage: heading, shortage cells, buy list, price, buttons. */
export function fillLack() {
  const s = current();
  const short = shortRows(s);
  const material = materialWord(S.craft);
  const word = measureWord(S.craft);
  $("prepTitle").textContent = prepHeading(s.rows.length, short.length, material);
  const byId = new Map(s.rows.map((r) => [r.id, r]));
  for (const row of $("ledger").querySelectorAll(".lrow[data-id]")) {
    const r = byId.get(Number(row.dataset.id));
    if (!r) continue;
    row.classList.toggle("short", r.need > 0);
    row.querySelector(".llack").innerHTML = r.need > 0
      ? `<span class="lack"><span class="long">差 ${r.need} ${word}，</span>买 ${r.packs} 包</span><button class="text near" data-id="${r.id}">换相近色</button>`
      : `<span class="enough">${glyph("Check")}够用</span>`;
  }
  const first = esc(brandWord(S.brand));
  $("buyList").innerHTML = short.length
    ? short.map((r) => `<div class="buy">${bead(r.id)}<span>${first} ${esc(S.pal[r.id][0])}</span><b class="num">${r.packs} 包</b></div>`).join("")
    : `<p class="none">什么都不用买，可以直接开拼。</p>`;
  const price = priceLine(s.buy);
  $("priceLine").textContent = price;
  $("priceLine").hidden = price === "";
  $("copyList").hidden = short.length === 0;
  $("shopping").classList.toggle("ready", short.length === 0);
  $("prep").classList.toggle("ready", short.length === 0);
  $("begin").textContent = startLabel(short.length, material);
}

function drawPlan() {
  let boards;
  try {
    boards = info(S).boards;
  } catch (e) {
    // Only a damaged record has a plan the tiling refuses; the board dialog stays usable to mend it.
    toast(e.message);
    $("boardText").textContent = "";
    $("sizeLine").textContent = "";
    $("beadLine").textContent = "";
    $("prepMap").width = 0;
    return;
  }
  $("boardText").textContent = boardName(S.w, S.h, S.spec.plate);
  const beads = S.craft === 0;
  $("sizeLine").textContent = beads ? sizeLine(measure(S.cells, S.w, S.spec.diameter, S.spec.pitch)) : "";
  $("beadLine").textContent = beads ? beadLine(S.spec.diameter) : "";
  drawMap($("prepMap"), boards);
}

/** Renders the whole preparation page. */
export function renderPrep() {
  if (!S.cells || !S.pal) return;
  const s = current();
  // The pack field is never rebuilt: while the user types in it, it keeps the text (and the caret).
  const pack = $("packSize");
  if (document.activeElement !== pack) pack.value = String(s.pack);
  drawLedger(s);
  fillLack();
  drawPlan();
  $("begin").disabled = S.counts.length === 0;
}

function typedCount(input) {
  if (input.value === "" || !input.checkValidity()) return null;
  const n = Number(input.value);
  return countFits(n) ? n : null;
}

function stockTyped(input) {
  const n = typedCount(input);
  if (n === null) return;
  keepStock(withCount(inventory(), input.dataset.code, n));
  fillLack();
}

function packTyped() {
  const input = $("packSize");
  if (input.value === "" || !input.checkValidity()) return;
  const pack = Number(input.value);
  if (!Number.isInteger(pack) || pack < 1 || pack > packLimit) return;
  if (keepStock({ ...inventory(), pack })) renderPrep();
}

async function copyList() {
  const s = current();
  const text = listText({ name: S.name, brand: S.brand, pal: S.pal, s, material: materialWord(S.craft), measure: measureWord(S.craft) });
  toast((await copyText(text)) ? "清单已复制，去粘贴给店家吧" : "没能复制，请截图保存");
}

provide({ renderPrep, inventory });
on("page", ({ page }) => page === "prep" && renderPrep());

onWire(() => {
  const ledger = $("ledger");
  ledger.addEventListener("input", (e) => {
    if (e.target.matches("input[data-code]")) stockTyped(e.target);
  });
  ledger.addEventListener("focusin", (e) => {
    if (e.target.matches("input[data-code]")) e.target.select();
  });
  // WebKit puts the caret where the mouse is released after a press that focused the field, undoing
  // the selection, so that typing would add to the old count instead of replacing it.
  let focusing = null;
  ledger.addEventListener("mousedown", (e) => {
    focusing = e.target.matches("input[data-code]") && e.target !== document.activeElement ? e.target : null;
  });
  ledger.addEventListener("mouseup", (e) => {
    if (focusing && e.target === focusing) e.preventDefault();
    focusing = null;
  });
  ledger.addEventListener("click", (e) => {
    const near = e.target.closest("button.near");
    if (near) swap(Number(near.dataset.id));
  });
  $("packSize").addEventListener("input", packTyped);
  $("copyList").addEventListener("click", copyList);
  $("changeSpec").addEventListener("click", boardDialog);
});
