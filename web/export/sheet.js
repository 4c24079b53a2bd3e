// The raster sheet: the full sheet (heading, grid with codes, lines, numbers, watermark, bead list) and
// the finished-look picture, drawn in layout pixels under one canvas scale.
import { deviceClass, pixelLimits } from "./device.js";
import { canvasSize, cell, codesShown, fg, listShown, previewScale, previewSide, productTag, sheetPlan, summary } from "./layout.js";

const text = "#222421";
const boardLine = "#242523";
const numberInk = "#454942";
const inkCode = "#161616";
const outline = "#0002";

/**
 * One line of text at weight 600, vertically centred on y, aligned on x; wider than max, it is squeezed
 * horizontally (the platform's own fit to a maximum width).
 */
export function label(g, words, x, y, size, max, colour = text, align = "left") {
  g.font = `600 ${size}px sans-serif`;
  g.textBaseline = "middle";
  g.textAlign = align;
  g.fillStyle = colour;
  g.fillText(String(words), x, y, Math.max(0, max));
}

/** The heading band at the context's origin: accent bar, logo or product tag, title, summary, note. */
export function heading(g, job, width) {
  g.fillStyle = "#fff";
  g.fillRect(0, 0, width, 150);
  g.fillStyle = job.accent;
  g.fillRect(0, 14, 9, 42);
  const logo = job.logo;
  if (logo && logo.width > 0 && logo.height > 0) {
    // Fitted into 255 × 69 with its proportions, a small logo enlarged.
    const k = Math.min(255 / logo.width, 69 / logo.height);
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    g.drawImage(logo, width - logo.width * k, 0, logo.width * k, logo.height * k);
  } else {
    label(g, productTag(job), width, 36, 23, 280, job.accent, "right");
  }
  label(g, job.name, 28, 36, 38, width - 330);
  label(g, summary(job), 0, 92, 25, width, "#484c47");
  if (job.note) label(g, job.note, 0, 133, 22, width, "#60625d");
}

/**
 * Sizes the canvas and draws the job's sheet or finished-look picture on it; in preview mode at a smaller
 * scale. Answers the file's cell size px and its width and height in pixels.
 */
export function sheet(canvas, job, preview = false) {
  const { mobile, lowMemory } = deviceClass();
  const plan = sheetPlan(job, mobile, lowMemory);
  const [width, height] = canvasSize(plan, plan.fullScale, pixelLimits(mobile, lowMemory).side);
  const scale = preview ? previewScale(plan) : plan.fullScale;
  [canvas.width, canvas.height] = preview ? canvasSize(plan, scale, previewSide) : [width, height];
  const g = canvas.getContext("2d");
  if (!g) throw new Error("内存不足，请导出 PDF");
  g.setTransform(scale, 0, 0, scale, 0, 0);
  g.fillStyle = "#fff";
  g.fillRect(0, 0, plan.width, plan.height);
  g.save();
  g.translate(42, 6);
  heading(g, job, plan.width - 84);
  g.restore();

  const { s } = plan;
  g.save();
  g.translate((plan.width - job.w * s) / 2, plan.top);
  if (job.effect) {
    g.fillStyle = "#f5f3ed";
    g.fillRect(-s / 2, -s / 2, (job.w + 1) * s, (job.h + 1) * s);
    beads(g, job, s);
  } else {
    cells(g, job, s, codesShown(job, plan));
    lines(g, job, s);
  }
  if (job.stamp) watermark(g, job, s);
  g.restore();
  if (listShown(job)) beadList(g, job, plan);
  return { px: plan.px, width, height };
}

function cells(g, job, s, codes) {
  const ink = job.layout === "ink";
  const codeInk = new Map();
  for (let y = 0; y < job.h; y++) {
    for (let x = 0; x < job.w; x++) {
      const swatch = cell(job, x, y);
      if (!swatch) continue;
      g.fillStyle = ink ? "#ffffff" : swatch[1];
      g.fillRect(x * s, y * s, s, s);
      if (!codes) continue;
      let colour = ink ? inkCode : codeInk.get(swatch[1]);
      if (!colour) codeInk.set(swatch[1], (colour = fg(swatch[1])));
      label(g, swatch[0], (x + 0.5) * s, y * s + 0.52 * s, 0.38 * s, 0.89 * s, colour, "center");
    }
  }
}

function beads(g, job, s) {
  for (let y = 0; y < job.h; y++) {
    for (let x = 0; x < job.w; x++) {
      const swatch = cell(job, x, y);
      if (!swatch) continue;
      const cx = (x + 0.5) * s;
      g.fillStyle = "#20160830";
      g.beginPath();
      g.arc(cx, y * s + 0.53 * s, 0.486 * s, 0, 2 * Math.PI);
      g.fill();
      // A ring: the outer circle one way, the hole the other way, filled by the non-zero rule.
      const cy = y * s + 0.48 * s;
      g.beginPath();
      g.arc(cx, cy, 0.47 * s, 0, 2 * Math.PI);
      g.moveTo(cx + 0.18 * s, cy);
      g.arc(cx, cy, 0.18 * s, 0, 2 * Math.PI, true);
      g.fillStyle = swatch[1];
      g.fill("nonzero");
      g.lineWidth = 0.024 * s;
      g.strokeStyle = outline;
      g.stroke();
    }
  }
}

function lines(g, job, s) {
  const styles = {
    board: [boardLine, 1, Math.max(2, 0.066 * s)],
    guide: [job.line || "#374151", 0.85, Math.max(1.5, 0.044 * s)],
    thin: [job.line || "#374151", 0.32, 0.85],
  };
  const step = job.step ?? 10;
  const styleOf = (i, last) => {
    if (i === 0 || i === last || i % job.plate === 0) return styles.board;
    return step && i % step === 0 ? styles.guide : styles.thin;
  };
  const stroke = ([colour, alpha, width], x0, y0, x1, y1) => {
    g.strokeStyle = colour;
    g.globalAlpha = alpha;
    g.lineWidth = width;
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.stroke();
    g.globalAlpha = 1;
  };
  const number = (i, x, y) => label(g, String(i + 1), x, y, 0.38 * s, 0.92 * s, numberInk, "center");
  const right = job.w * s, bottom = job.h * s;
  for (let i = 0; i <= job.w; i++) {
    stroke(styleOf(i, job.w), i * s, 0, i * s, bottom);
    if (i === job.w) break;
    number(i, (i + 0.5) * s, -0.55 * s);
    number(i, (i + 0.5) * s, bottom + 0.55 * s);
  }
  for (let i = 0; i <= job.h; i++) {
    stroke(styleOf(i, job.h), 0, i * s, right, i * s);
    if (i === job.h) break;
    number(i, -0.55 * s, (i + 0.5) * s);
    number(i, right + 0.55 * s, (i + 0.5) * s);
  }
}

function watermark(g, job, s) {
  g.save();
  g.translate((job.w * s) / 2, (job.h * s) / 2);
  g.rotate(-0.32);
  g.globalAlpha = 0.17;
  label(g, job.stamp, 0, 0, Math.min(156, 0.2 * job.h * s), 0.84 * job.w * s, "#181818", "center");
  g.restore();
}

function beadList(g, job, plan) {
  const { width, bottom, cols, s } = plan;
  const pack = job.pack;
  g.fillStyle = "#e5e5df";
  g.fillRect(40, bottom, width - 80, 2);
  label(g, "备料清单", 42, bottom + 42, 30, 300);
  label(g, `每包 ${pack} 颗   /   按色号向上取整`, width - 42, bottom + 42, 22, width - 400, "#60625d", "right");
  job.counts.forEach(([id, n], i) => {
    const [code, colour] = job.pal[id];
    const x = ((i % cols) * (width - 80)) / cols + 42;
    const y = bottom + 104 + 58 * Math.floor(i / cols);
    g.fillStyle = colour;
    g.fillRect(x, y - 21, 82, 42);
    g.strokeStyle = outline;
    g.lineWidth = Math.max(2, 0.066 * s);
    g.strokeRect(x, y - 21, 82, 42);
    label(g, code, x + 41, y, 22, 74, fg(colour), "center");
    label(g, `${n} 颗`, x + 94, y, 22, 90);
    label(g, `${Math.ceil(n / pack)} 包`, x + 199, y, 20, 69, "#666963");
  });
}
