// The sheet renderer: the raster sheet and finished-look picture with their 300 dpi PNG, and the paged
// A4 PDF. output(job) is the one entry that makes a file of either type.
import { sheet } from "./sheet.js";
import { png300 } from "./dpi.js";
import { pdfFile } from "./pdf.js";

export { deviceClass, pixelLimits } from "./device.js";
export { sheetPlan, summary, fg, cell, productTag } from "./layout.js";
export { sheet, label, heading } from "./sheet.js";
export { png300, markDpi, physChunk } from "./dpi.js";
export { pdfLib } from "./pdf.js";
export { gridPages, cellMm, listPages, gridCaption } from "./pdf-layout.js";

/** The file of a job: its PNG (sheet or finished look) for type "png", otherwise its PDF document. */
export async function output(job) {
  if (job.type !== "png") return pdfFile(job);
  const canvas = document.createElement("canvas");
  try {
    sheet(canvas, job);
    return await png300(canvas);
  } finally {
    // A full sheet holds up to 21 million pixels: let it go at once.
    canvas.width = canvas.height = 0;
  }
}
