import { test } from "node:test";
import assert from "node:assert/strict";
import { lineCentres, paintLine, floodFill, mirrorRows, cellAt } from "../../web/edit/tools.js";

const grid = (w, h, v = 0) => ({ w, h, cells: new Int16Array(w * h).fill(v) });
const painted = (g) => [...g.cells].flatMap((v, i) => (v === 1 ? [[i % g.w, Math.floor(i / g.w)]] : []));

test("a fast movement leaves a continuous line, halves rounded toward +∞", () => {
  assert.deepEqual(lineCentres([0, 0], [4, 2]), [[1, 1], [2, 1], [3, 2], [4, 2]]);
  assert.deepEqual(lineCentres([4, 2], [0, 0]), [[3, 2], [2, 1], [1, 1], [0, 0]]);
  assert.deepEqual(lineCentres([2, 2], [2, 2]), [[2, 2]]);
  const g = grid(8, 8);
  let last = paintLine(g, null, [0, 0], 1, 1);
  last = paintLine(g, last, [4, 2], 1, 1);
  assert.deepEqual(last, [4, 2]);
  assert.deepEqual(painted(g), [[0, 0], [1, 1], [2, 1], [3, 2], [4, 2]]);
});

test("a square brush is clipped at the grid's edges", () => {
  const g = grid(10, 10);
  const drawn = [];
  paintLine(g, null, [0, 0], 7, 1, (i) => drawn.push(i));
  assert.equal(painted(g).length, 16);
  assert.equal(drawn.length, 16);
  const h = grid(10, 10);
  paintLine(h, null, [9, 5], 3, 1);
  assert.deepEqual(painted(h), [[8, 4], [9, 4], [8, 5], [9, 5], [8, 6], [9, 6]]);
});

test("flood fill takes the 4-connected region only", () => {
  // 0 0 1
  // 1 0 1
  // 0 1 0   the corner zeros touch the region only diagonally
  const g = { w: 3, h: 3, cells: Int16Array.from([0, 0, 1, 1, 0, 1, 0, 1, 0]) };
  assert.equal(floodFill(g, 0, 5), 3);
  assert.deepEqual([...g.cells], [5, 5, 1, 1, 5, 1, 0, 1, 0]);
  assert.equal(floodFill(g, 0, 5), 0);
});

test("flood fill of a whole 500 × 500 grid, empty cells included", () => {
  const g = grid(500, 500, -1);
  assert.equal(floodFill(g, 125250, 3), 250000);
  assert.ok(g.cells.every((v) => v === 3));
  // A serpentine wall leaves one long winding corridor: a deep region for any recursion.
  const s = grid(500, 500, 0);
  for (let y = 1; y < 500; y += 2) for (let x = 0; x < 500; x++) if (x !== (y % 4 === 1 ? 499 : 0)) s.cells[y * 500 + x] = 1;
  const n = floodFill(s, 0, 2);
  assert.equal(n, 250 * 500 + 250);
});

test("mirror reverses every row", () => {
  const g = { w: 3, h: 2, cells: Int16Array.from([1, 2, 3, 4, 5, -1]) };
  mirrorRows(g);
  assert.deepEqual([...g.cells], [3, 2, 1, -1, 5, 4]);
});

test("the cell under a point", () => {
  assert.deepEqual(cellAt(25, 9.9, 10, 5, 5), [2, 0]);
  assert.equal(cellAt(-0.1, 3, 10, 5, 5), null);
  assert.equal(cellAt(50, 3, 10, 5, 5), null);
});
