import { test } from "node:test";
import assert from "node:assert/strict";
import { sampleColours, sampleRows } from "../../web/src/sample-rows.js";

const cell = (x, y) => sampleRows[y][x] || " ";
const painted = [];
for (let y = 0; y < 52; y++) for (let x = 0; x < 52; x++) if (cell(x, y) !== " ") painted.push([x, y, cell(x, y)]);

test("the sample has 52 rows of at most 52 cells, in the seven letters", () => {
  assert.equal(sampleRows.length, 52);
  for (const row of sampleRows) {
    assert.ok(row.length <= 52);
    for (const c of row) assert.ok(c === " " || c in sampleColours, `unknown letter ${c}`);
  }
});

test("each letter paints its count of cells, 1506 in all", () => {
  const want = { k: 294, w: 554, p: 82, r: 460, g: 86, y: 26, "*": 4 };
  const got = {};
  for (const [, , c] of painted) got[c] = (got[c] || 0) + 1;
  assert.deepEqual(got, want);
  assert.equal(painted.length, 1506);
});

test("painted cells lie in columns 5-46 and rows 2-49, touching every bound", () => {
  const xs = painted.map(([x]) => x), ys = painted.map(([, y]) => y);
  assert.deepEqual([Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)], [5, 46, 2, 49]);
});

test("each part stays in its rows", () => {
  const rows = { g: [10, 19], r: [17, 32], y: [20, 27], "*": [36, 37] };
  for (const [x, y, c] of painted) {
    if (rows[c]) assert.ok(y >= rows[c][0] && y <= rows[c][1], `${c} at row ${y}`);
    if (c === "p") assert.ok((y >= 7 && y <= 15) || (y >= 41 && y <= 43), `p at row ${y}`);
  }
});

test("every row mirrors about the middle except the eye rows, whose highlights stand at 16 and 34", () => {
  for (let y = 0; y < 52; y++) {
    const odd = [];
    for (let x = 0; x < 26; x++) if (cell(x, y) !== cell(51 - x, y)) odd.push(x);
    if (y === 36 || y === 37) {
      assert.equal(cell(16, y), "*");
      assert.equal(cell(34, y), "*");
      // Only the highlights break the mirror: 16 against 35, and 17 against 34.
      assert.deepEqual(odd, [16, 17]);
      assert.equal(cell(35, y), "k");
      assert.equal(cell(17, y), "k");
    } else {
      assert.deepEqual(odd, [], `row ${y}`);
    }
  }
});

test("the seeds are two 2 × 2 pairs at rows 20-21, two 6-cell seeds at rows 23-25 and one in the middle", () => {
  const seeds = painted.filter(([, , c]) => c === "y");
  const at = (y0, y1) => seeds.filter(([, y]) => y >= y0 && y <= y1).length;
  assert.equal(at(20, 21), 8);
  assert.equal(at(23, 24), 8);
  const middle = seeds.filter(([x]) => x === 25 || x === 26);
  assert.deepEqual(middle.map(([, y]) => y).sort(), [25, 25, 26, 26, 27, 27]);
});
