// The PDF sheet's arithmetic and texts: which grid pages a document holds, the cell size, page totals,
// the captions and the bead list's slots. Lengths are millimetres, font sizes points.
import { tiles } from "../studio/index.js";

/** Bead-list entries on one list page: three columns of 25. */
export const listPerPage = 75;

/** The grid pages of this document: the work's pages cut to the volume [volume, end). */
export function gridPages(job) {
  return tiles(job.w, job.h, job.plate, job.pitch).slice(job.volume || 0, job.end ?? Infinity);
}

/** Cell side: the peg pitch at true size, otherwise as large as a 180 mm page grid allows, at most 9. */
export function cellMm(job) {
  return job.pitch > 0 ? job.pitch : Math.min(9, 180 / job.plate);
}

/** The number of bead-list pages (none without the list). */
export function listPages(job) {
  return job.stats !== false ? Math.ceil(job.counts.length / listPerPage) : 0;
}

/** The caption of a grid page: scale, its columns and rows, and its pegboard's row and column. */
export function gridCaption(tile, pitch, plate) {
  const scale = pitch > 0 ? "实寸 1:1" : "读图版";
  return (
    `${scale}    /    第 ${tile.x + 1}–${tile.x + tile.cols} 列 · 第 ${tile.y + 1}–${tile.y + tile.rows} 行` +
    `    /    底板第 ${1 + Math.floor(tile.y / plate)} 行第 ${1 + Math.floor(tile.x / plate)} 列`
  );
}

export const listCaption = (pack) => `备料清单    /    每包 ${pack} 颗，分色计算包数`;
export const listHeads = "色号         颗数         包数";
// String() writes the pitch in its shortest decimal form: 2.8, not 2.80.
export const rulerCaption = (pitch) => `50 mm 校准尺    /    柱距 ${String(pitch)} mm`;
export const printCaption = "打印比例选 100%，关闭适应纸张。左侧色块为本页位置。";
export const readableCaption = "读图版 · 非实寸，左侧色块为本页位置。";

/** Point size of a colour code in a cell of side s mm: smaller for codes longer than three characters. */
export function codeSize(s, code) {
  return Math.min(1.06 * s, (4 * s) / code.length);
}

/** Where list entry i stands on its page: column and row, left edge x and baseline y. */
export function listSlot(i) {
  const column = Math.floor((i % listPerPage) / 25);
  const row = i % 25;
  return { column, row, x: 15 + 62 * column, y: 57 + 9 * row };
}

/** The columns holding entries on the list page that starts at entry first. */
export function listColumns(first, entries) {
  return Math.ceil(Math.min(listPerPage, entries - first) / 25);
}
