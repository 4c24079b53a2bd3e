import { test } from "node:test";
import assert from "node:assert/strict";
import { plainRim, side } from "../../web/intake/backdrop.js";

// A 40 × 40 picture whose pixels come from colour(x, y) → [r, g, b, a].
function picture(colour) {
  const data = new Uint8ClampedArray(side * side * 4);
  for (let y = 0; y < side; y++) for (let x = 0; x < side; x++) data.set(colour(x, y), (y * side + x) * 4);
  return data;
}

const red = [255, 0, 0, 255];
// Greys far from red and from each other's neighbours: a rim no corner colour dominates.
const grey = (i) => [i * 6, i * 6, i * 6, 255];
const rimOf = (x, y) => y === 0 || x === 0 || x === side - 1;

// The top-left red on the whole left column and the first k pixels of the top row after it: its own
// two entries, 39 more in the column and k in the row, 41 + k near entries of 120.
const leftAndTop = (k) => (x, y) => (x === 0 || (y === 0 && x <= k) ? red : grey(y === 0 ? x : y));

test("the backdrop test reads the rim of the 40 × 40 reduction", () => {
  const cases = [
    ["a subject on transparency: clear along the top and both sides", (x, y) => (rimOf(x, y) ? [0, 0, 0, 0] : red), true],
    ["one mostly transparent rim pixel", (x, y) => (x === 0 && y === 20 ? [9, 9, 9, 99] : grey(x + y)), true],
    ["a rim pixel at alpha 100 counts as opaque", (x, y) => (x === 0 && y === 20 ? [9, 9, 9, 100] : grey((x + y) % 40)), false],
    ["a photo whose rim differs from both top corners", (x, y) => grey((x * 7 + y * 13) % 40), false],
    ["a plain bottom edge alone", (x, y) => (y === side - 1 ? [250, 250, 250, 255] : grey((x * 7 + y * 13) % 40)), false],
    // Of the bottom row only its two ends are read.
    ["a clear bottom row between its ends", (x, y) => (y === side - 1 && x > 0 && x < side - 1 ? [0, 0, 0, 0] : grey((x * 7 + y * 13) % 40)), false],
    ["75 of 120 near the top-left", leftAndTop(34), true],
    ["74 of 120 near the top-left", leftAndTop(33), false],
    ["a plain white backdrop", (x, y) => (rimOf(x, y) ? [250, 250, 250, 255] : red), true],
    ["the top-right corner's colour on most of the rim", (x, y) => (x === 0 && y === 0 ? red : rimOf(x, y) && x !== 0 ? [30, 200, 30, 255] : grey(y)), true],
  ];
  for (const [what, colour, plain] of cases) assert.equal(plainRim(picture(colour)), plain, what);
});

test("near means a colour distance below 43", () => {
  // The corners differ from the rest of the rim by exactly 43 (not near) or by 42 (near).
  const corners = (d) => (x, y) => (y === 0 && (x === 0 || x === side - 1) ? [100 + d, 100, 100, 255] : [100, 100, 100, 255]);
  assert.equal(plainRim(picture(corners(43))), false);
  assert.equal(plainRim(picture(corners(42))), true);
});
