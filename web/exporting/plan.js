// The export page's arithmetic and texts: the PDF's page split into volumes, the lines under the
// purpose, the page count and the preview, the job of the form and the job of one page.
import { tiles } from "../studio/index.js";
import { countColors } from "../edit/history.js";

/** The PDF's printed pages, the pages per volume and whether the document is split into volumes. */
export function pageSplit(w, h, plate, pitch) {
  const list = tiles(w, h, plate, pitch);
  const span = pitch === 0 ? plate : Math.min(plate, Math.floor(180 / pitch));
  // About 52 000 cells' worth of pages to a volume, never more than 80 pages.
  const cap = Math.min(80, Math.max(1, Math.floor(52000 / (span * span))));
  const pages = list.length;
  return { tiles: list, pages, cap, split: (pages > cap && w * h > 52000) || pages > 120 };
}

/** The volume choice's entries: the first page index of each volume and its text; none without a split. */
export function volumeEntries({ pages, cap, split }) {
  if (!split) return [];
  const entries = [];
  for (let first = 0; first < pages; first += cap) {
    const n = entries.length + 1;
    entries.push({ value: first, text: `第 ${n} 份 · 图纸 ${first + 1}–${Math.min(first + cap, pages)}，共 ${pages}` });
  }
  return entries;
}

/** The hint under the PDF purpose: one page per board or the A4 split, and the scale. */
export function pdfHint(pages, w, h, plate, pitch) {
  const boards = Math.ceil(w / plate) * Math.ceil(h / plate);
  return (pages === boards ? "每块板一页" : `按 A4 分成 ${pages} 页`) + (pitch > 0 ? "，豆子 1:1 实寸" : "，放大方便看");
}

/** The page-count line of the PDF purpose. */
export function pageCountLine(split, sheets, lists, pitch) {
  return (split ? "这一份共 " : "共 ") + (sheets + lists) + " 张 A4" +
    (pitch > 0 ? "。打印比例选 100%，先量一下页脚的 50 mm 标尺。" : "，不是实寸。");
}

/** The size line under a picture's preview, with a word on small codes for sheets that write them. */
export function pictureSizeLine(job, { width, height, px }) {
  let line = `${width} × ${height} 像素`;
  if (!job.effect && job.codes !== false && px < 18) {
    line += px < 12 ? "。格子太小，图片里不写色号，想看色号请用 PDF" : "。色号会比较小，想看清楚请用 PDF";
  }
  return line;
}

const saveWords = { pdf: "分板 PDF", png: "完整图纸", effect: "效果图" };
/** The save button's label for a purpose. */
export const saveLabel = (use) => "保存" + saveWords[use];

/** The pack field as a number for the preview: 1 when it is empty, 0 or otherwise unusable. */
export function packNumber(text) {
  const n = Number(text);
  return String(text).trim() !== "" && Number.isFinite(n) && n > 0 ? n : 1;
}

/** The palette index drawn at column x, row y of the (mirrored when asked) picture. */
const drawnId = (job, x, y) => job.cells[y * job.w + (job.mirror ? job.w - 1 - x : x)];

function holdsBead(job, tile) {
  for (let y = tile.y; y < tile.y + tile.rows; y++) {
    for (let x = tile.x; x < tile.x + tile.cols; x++) if (drawnId(job, x, y) >= 0) return true;
  }
  return false;
}

/** The index of the first page from start on that holds a bead, or the work's last page. */
export function firstBeadPage(job, pages, start) {
  for (let i = start; i < pages.length; i++) if (holdsBead(job, pages[i])) return i;
  return pages.length - 1;
}

/**
 * One page as its own job: the tile's cells of the drawn picture, its own counts (most used first,
 * ties in first appearance), the page's label after the name, and no mirror.
 */
export function pageJob(job, tile, label) {
  const cells = new Int16Array(tile.cols * tile.rows);
  for (let b = 0; b < tile.rows; b++) {
    for (let a = 0; a < tile.cols; a++) cells[b * tile.cols + a] = drawnId(job, tile.x + a, tile.y + b);
  }
  const { counts } = countColors(cells);
  return { ...job, cells, w: tile.cols, h: tile.rows, counts, name: `${job.name} · ${label}`, mirror: false };
}

/**
 * The SheetJob of the form's values (texts and switches as the controls hold them) for the open work
 * ({cells, w, h, pal, brand, counts, spec, name}).
 */
export function formJob(form, work) {
  return {
    volume: Number(form.volume) || 0,
    layout: form.layout,
    accent: form.accent,
    stamp: form.stamp.trim(),
    logo: form.logo,
    cells: work.cells,
    w: work.w,
    h: work.h,
    pal: work.pal,
    brand: work.brand,
    counts: work.counts,
    plate: work.spec.plate,
    pitch: form.actual ? work.spec.pitch : 0,
    name: form.sheetName.trim() || work.name,
    author: form.author.trim(),
    note: form.note.trim(),
    mirror: form.reflect,
    codes: form.codes,
    stats: form.stats,
    pack: packNumber(form.pack),
    line: form.lineColor,
    step: Number(form.interval),
    effect: form.use === "effect",
  };
}
