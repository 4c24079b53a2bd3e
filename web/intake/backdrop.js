// Whether a picture stands on a plain or transparent backdrop, judged from its rim at 40 × 40 pixels.
// Removing a plain backdrop saves beads; a photo that fills the frame keeps every cell.

/** Side of the reduction the rim is read from. */
export const side = 40;

// The rim as pixel offsets: for each i the top row's (i, 0), the left column's (0, i) and the right
// column's (39, i). The top corners stand in it twice; of the bottom row only its two ends are read.
function rimPixels() {
  const out = [];
  for (let i = 0; i < side; i++) out.push(i, i * side, i * side + side - 1);
  return out;
}
const rim = rimPixels();

function near(data, p, q) {
  const dr = data[p * 4] - data[q * 4];
  const dg = data[p * 4 + 1] - data[q * 4 + 1];
  const db = data[p * 4 + 2] - data[q * 4 + 2];
  return Math.sqrt(dr * dr + dg * dg + db * db) < 43;
}

/**
 * True when the 40 × 40 RGBA pixels stand on a plain backdrop: some rim pixel is mostly transparent
 * (alpha below 100), or more than 62 % of the rim entries are near the top-left or the top-right pixel.
 */
export function plainRim(data) {
  if (rim.some((p) => data[p * 4 + 3] < 100)) return true;
  for (const corner of [0, side - 1]) {
    let count = 0;
    for (const p of rim) if (near(data, p, corner)) count++;
    if (count > rim.length * 0.62) return true;
  }
  return false;
}
