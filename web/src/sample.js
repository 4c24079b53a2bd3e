import { sampleColours, sampleRows } from "./sample-rows.js";

/** A new 52 × 52 canvas holding the sample picture, one pixel per cell, transparent elsewhere. */
export function sampleImage() {
  const canvas = document.createElement("canvas");
  canvas.width = 52;
  canvas.height = 52;
  const ctx = canvas.getContext("2d");
  sampleRows.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) {
      const colour = sampleColours[row[x]];
      if (!colour) continue;
      ctx.fillStyle = colour;
      ctx.fillRect(x, y, 1, 1);
    }
  });
  return canvas;
}
