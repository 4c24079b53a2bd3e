// The sample picture as a 1040 × 1040 vector drawing: the bunny's cells, 20 px each, on a pink ground.
import { sampleColours, sampleRows } from "../src/sample-rows.js";

export function demoSvg() {
  const size = 1040, unit = size / 52;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">`,
    `<rect width="${size}" height="${size}" fill="#ffd9dc"/>`,
  ];
  for (const [letter, colour] of Object.entries(sampleColours)) {
    const runs = [];
    sampleRows.forEach((row, y) => {
      for (let x = 0; x < row.length; x++) {
        if (row[x] !== letter) continue;
        let end = x;
        while (row[end + 1] === letter) end++;
        runs.push(`M${x * unit} ${y * unit}h${(end - x + 1) * unit}v${unit}h-${(end - x + 1) * unit}z`);
        x = end;
      }
    });
    if (runs.length) parts.push(`<path fill="${colour}" d="${runs.join("")}"/>`);
  }
  parts.push("</svg>");
  return parts.join("\n") + "\n";
}
