// The PDF sheet (A4 portrait, millimetres): one page per printed tile with heading, caption, page
// number, vector cells, codes, lines and numbers, a locator map and the ruler or the readable-scale note,
// then the bead-list pages. Localized texts are drawn into small images; everything else is vector.
import { heading, label } from "./sheet.js";
import { cell, fg } from "./layout.js";
import { cellMm, codeSize, gridCaption, gridPages, listCaption, listColumns, listHeads, listPages, listPerPage, listSlot,
  printCaption, readableCaption, rulerCaption } from "./pdf-layout.js";

const noWriter = "无法加载 PDF 模块";
let loading = null;

/** The PDF writer's constructor: loads the page file pdf.min on first use; a failed load can be retried. */
export function pdfLib() {
  const ready = globalThis.jspdf && globalThis.jspdf.jsPDF;
  if (ready) return Promise.resolve(ready);
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = new URL("pdf.min.js", import.meta.url).href;
      const fail = () => {
        // Nothing of a failed attempt may stand in the way of the next one.
        script.remove();
        reject(new Error(noWriter));
      };
      script.onload = () => {
        const lib = globalThis.jspdf && globalThis.jspdf.jsPDF;
        if (lib) resolve(lib);
        else fail();
      };
      script.onerror = fail;
      document.head.append(script);
    }).finally(() => {
      loading = null;
    });
  }
  return loading;
}

function canvasOf(width, height) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext("2d");
  if (!g) throw new Error("内存不足，请导出 PDF");
  return [canvas, g];
}

/** The PDF document of a job, as a file (type "application/pdf"). */
export async function pdfFile(job) {
  const JsPDF = await pdfLib();
  const doc = new JsPDF({ orientation: "portrait", unit: "mm", format: "a4", compress: true, precision: 5 });
  doc.setProperties({ title: job.name, author: job.author || "" });
  const pages = gridPages(job);
  const s = cellMm(job);
  const total = pages.length + listPages(job);

  // Images are embedded once per document and placed again by alias; canvases must go in as "PNG",
  // or the writer makes JPEGs of them and their transparent parts turn black.
  const images = new Map();
  const place = (alias, draw, x, y, w, h) => {
    let canvas = images.get(alias);
    if (!canvas) images.set(alias, (canvas = draw()));
    doc.addImage(canvas, "PNG", x, y, w, h, alias);
  };
  const band = () => {
    const [canvas, g] = canvasOf(1440, 156); // the lowest 6 rows stay transparent
    heading(g, { ...job, effect: false }, 1440);
    return canvas;
  };
  const strip = (words, x, y, width) =>
    place(`caption ${width} ${words}`, () => {
      const [canvas, g] = canvasOf(Math.round(width * 9), 55);
      g.fillStyle = "#fff";
      g.fillRect(0, 0, canvas.width, canvas.height);
      label(g, words, 0, 27, 32, canvas.width, "#222421");
      return canvas;
    }, x, y, width, 55 / 9);
  const stamp = () => {
    const [canvas, g] = canvasOf(1152, 120);
    g.globalAlpha = 0.16;
    label(g, job.stamp, 576, 60, 90, 1100, "#161616", "center");
    return canvas;
  };

  let number = 0;
  const header = (caption) => {
    number += 1;
    if (number > 1) doc.addPage();
    place("heading", band, 15, 10, 180, 19.5);
    doc.setDrawColor("#999999");
    doc.setLineWidth(0.2);
    doc.line(15, 31, 195, 31);
    strip(caption, 15, 33, 157);
    doc.setFontSize(10);
    doc.setTextColor("#252525");
    doc.text(`${number} / ${total}`, 195, 38, { align: "right" });
  };

  for (const tile of pages) {
    header(gridCaption(tile, job.pitch, job.plate));
    gridPage(doc, job, tile, s);
    if (job.stamp) {
      const sw = Math.min(tile.cols * s * 0.83, tile.rows * s * 5);
      place("stamp", stamp, 15 + (tile.cols * s - sw) / 2, 50 + (tile.rows * s) / 2 - sw / 19.2, sw, sw / 9.6);
    }
    locator(doc, job, tile);
    if (job.pitch > 0) {
      ruler(doc);
      strip(rulerCaption(job.pitch), 70, 259, 120);
      strip(printCaption, 70, 267, 120);
    } else {
      strip(readableCaption, 70, 257, 120);
    }
  }
  if (listPages(job) > 0) beadList(doc, job, header, strip);
  for (const canvas of images.values()) canvas.width = canvas.height = 0;
  return new Blob([doc.output("arraybuffer")], { type: "application/pdf" });
}

function gridPage(doc, job, tile, s) {
  const ink = job.layout === "ink";
  const left = 15, top = 50;
  doc.setDrawColor("#b9b9b9");
  doc.setLineWidth(0.06);
  for (let b = 0; b < tile.rows; b++) {
    for (let a = 0; a < tile.cols; a++) {
      const swatch = cell(job, tile.x + a, tile.y + b);
      doc.setFillColor(swatch && !ink ? swatch[1] : "#ffffff");
      doc.rect(left + a * s, top + b * s, s, s, "FD");
    }
  }
  if (job.codes !== false) {
    for (let b = 0; b < tile.rows; b++) {
      for (let a = 0; a < tile.cols; a++) {
        const swatch = cell(job, tile.x + a, tile.y + b);
        if (!swatch) continue;
        doc.setFontSize(codeSize(s, swatch[0]));
        doc.setTextColor(ink ? "#161616" : fg(swatch[1]));
        doc.text(swatch[0], left + (a + 0.5) * s, top + b * s + 0.64 * s, { align: "center" });
      }
    }
  }

  // Guide lines count from the whole grid's top left; the page's outer lines stand at board edges.
  const step = job.step ?? 10;
  const drawn = (k, from, count) => k === 0 || k === count || (step !== 0 && (from + k) % step === 0);
  const width = tile.cols * s, height = tile.rows * s;
  doc.setDrawColor(job.line || "#374151");
  doc.setLineWidth(0.22);
  for (let k = 0; k <= tile.cols; k++) if (drawn(k, tile.x, tile.cols)) doc.line(left + k * s, top, left + k * s, top + height);
  for (let k = 0; k <= tile.rows; k++) if (drawn(k, tile.y, tile.rows)) doc.line(left, top + k * s, left + width, top + k * s);

  const drop = Math.min(1, 0.14 * s);
  doc.setFontSize(Math.min(8, 1.18 * s));
  doc.setTextColor("#444444");
  for (let k = 0; k < tile.cols; k++) {
    const x = left + (k + 0.5) * s, n = String(tile.x + k + 1);
    doc.text(n, x, top - 3.6 + drop, { align: "center" });
    doc.text(n, x, top + height + 3.6 + drop, { align: "center" });
  }
  for (let k = 0; k < tile.rows; k++) {
    const y = top + (k + 0.5) * s + drop, n = String(tile.y + k + 1);
    doc.text(n, left - 3.6, y, { align: "center" });
    doc.text(n, left + width + 3.6, y, { align: "center" });
  }
}

function locator(doc, job, tile) {
  const u = Math.min(43 / job.w, 39 / job.h);
  doc.setDrawColor("#595959");
  doc.setLineWidth(0.2);
  doc.rect(15, 245, job.w * u, job.h * u, "S");
  doc.setFillColor(job.accent);
  doc.rect(15 + tile.x * u, 245 + tile.y * u, tile.cols * u, tile.rows * u, "F");
}

function ruler(doc) {
  doc.setDrawColor("#222222");
  doc.setLineWidth(0.15);
  doc.line(70, 256, 120, 256);
  // Every 5 mm; the ones at 0, 10, … 50 mm stand twice as tall.
  for (let i = 0; i <= 10; i++) doc.line(70 + 5 * i, 256, 70 + 5 * i, 256 - (i % 2 === 0 ? 4 : 2));
}

function beadList(doc, job, header, strip) {
  job.counts.forEach(([id, n], i) => {
    if (i % listPerPage === 0) {
      header(listCaption(job.pack));
      for (let k = 0; k < listColumns(i, job.counts.length); k++) strip(listHeads, 23 + 62 * k, 43, 53);
    }
    const [code, colour] = job.pal[id];
    const { x, y } = listSlot(i);
    doc.setDrawColor("#cccccc");
    doc.setLineWidth(0.2);
    doc.setFillColor(colour);
    doc.rect(x, y - 4, 5, 5, "FD");
    doc.setFontSize(9);
    doc.setTextColor("#252525");
    doc.text(code, x + 8, y);
    doc.text(String(n), x + 25, y);
    doc.text(String(Math.ceil(n / job.pack)), x + 41, y);
  });
}
