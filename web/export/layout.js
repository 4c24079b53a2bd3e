// The raster sheet's layout arithmetic and texts: cell size and scale within the device's limits,
// the summary line, the product tag, the cell lookup and the code colour on a swatch.
import { pixelLimits } from "./device.js";

/** Longest side of the preview canvas, and its pixel budget. */
export const previewSide = 1500;
const previewBudget = 1250000;

/** True when the sheet ends with the bead list (never for the finished look). */
export function listShown(job) {
  return !job.effect && job.stats !== false;
}

/**
 * The layout of a job in layout pixels: the largest cell size from 78 down to 6 that fits the device's
 * limits unscaled, or else the size whose scaled-down cells come out largest in the file.
 */
export function sheetPlan(job, mobile, lowMemory = false) {
  const { budget, side } = pixelLimits(mobile, lowMemory);
  const list = listShown(job);
  let best = null;
  for (let s = 78; s >= 6; s--) {
    const width = Math.max(1380, (job.w + 2) * s + 100);
    const cols = Math.floor((width - 80) / 280);
    const top = (job.note ? 180 : 140) + s;
    const bottom = top + job.h * s + s + 36;
    const height = bottom + (list ? 96 + Math.ceil(job.counts.length / cols) * 58 : 0);
    const fullScale = Math.min(1, Math.sqrt(budget / (width * height)), side / Math.max(width, height));
    const plan = { width, height, cols, top, bottom, s, fullScale, px: s * fullScale };
    if (fullScale === 1) return plan;
    // Going down, a later size replaces the remembered one only with strictly larger cells.
    if (!best || plan.px > best.px) best = plan;
  }
  return best;
}

/** The preview's scale: the file's, or less, so that the preview stays small. */
export function previewScale(plan) {
  const { width, height, fullScale } = plan;
  return Math.min(fullScale, Math.sqrt(previewBudget / (width * height)), previewSide / Math.max(width, height));
}

/**
 * Canvas size [width, height] of the plan drawn at scale. Sizes are rounded up, but never past the
 * longest side allowed: a scale taken from that side can land a hair above it in floating point.
 */
export function canvasSize(plan, scale, side) {
  return [Math.min(side, Math.ceil(plan.width * scale)), Math.min(side, Math.ceil(plan.height * scale))];
}

/** True when colour codes are written in the cells: asked for, and cells of at least 12 file pixels. */
export function codesShown(job, plan) {
  return job.codes !== false && plan.px >= 12;
}

/** The heading's summary line: palette, size, totals, designer and the mirror note. */
export function summary(job) {
  const parts = [job.brand, `${job.w} × ${job.h} 格`];
  if (job.stats !== false) {
    let beads = 0;
    for (const [, n] of job.counts) beads += n;
    parts.push(`${beads} 颗 · ${job.counts.length} 色`);
  }
  if (job.author) parts.push(`设计 / ${job.author}`);
  if (job.mirror) parts.push("左右镜像");
  return parts.filter(Boolean).join("     ");
}

/** The product tag at the heading's top right when there is no logo. */
export function productTag(job) {
  if (job.layout === "shop") return "作品交付   /   " + (job.effect ? "效果" : "图纸");
  return "Tovel   /   " + (job.effect ? "成品效果" : "制作图纸");
}

const linear = (byte) => {
  const c = byte / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};

/** The code colour on a swatch "#rrggbb": white on dark swatches, near-black on light ones. */
export function fg(hex) {
  const v = parseInt(String(hex).slice(1, 7), 16);
  const luminance = 0.2126 * linear((v >> 16) & 255) + 0.7152 * linear((v >> 8) & 255) + 0.0722 * linear(v & 255);
  return luminance < 0.18 ? "#ffffff" : "#101010";
}

/** The swatch [code, colour] at column x, row y of the drawn (mirrored when asked) picture, or null. */
export function cell(job, x, y) {
  const id = job.cells[y * job.w + (job.mirror ? job.w - 1 - x : x)];
  return id >= 0 ? job.pal[id] || null : null;
}
