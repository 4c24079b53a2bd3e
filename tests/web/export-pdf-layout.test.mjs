// The PDF sheet's page split, cell size, captions and list slots.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cellMm, codeSize, gridCaption, gridPages, listColumns, listPages, listSlot, rulerCaption } from "../../web/export/pdf-layout.js";

const counts = (n) => Array.from({ length: n }, (_, i) => [i, 1]);

test("grid pages are the work's printed tiles cut to the volume", () => {
  const whole = { w: 500, h: 500, plate: 52, pitch: 2.8 };
  assert.equal(gridPages(whole).length, 100);
  const second = gridPages({ ...whole, volume: 19, end: 38 });
  assert.equal(second.length, 19);
  // Page 20 of the work: board row 2 (y 52), board column 10 (x 468).
  assert.deepEqual(second[0], { x: 468, y: 52, cols: 32, rows: 52 });
  assert.deepEqual(second[1], { x: 0, y: 104, cols: 52, rows: 52 });
  assert.equal(gridPages({ ...whole, volume: 95, end: Infinity }).length, 5);
  // Pitch 5: each board is cut into pages of up to 36 cells.
  const sizes = gridPages({ w: 52, h: 52, plate: 52, pitch: 5 }).map((t) => [t.cols, t.rows]);
  assert.deepEqual(sizes, [[36, 36], [16, 36], [36, 16], [16, 16]]);
  assert.throws(() => gridPages({ w: 10, h: 10, plate: 52, pitch: 200 }), { message: "请检查底板与柱距" });
});

test("cell size: the pitch at true size, else up to 9 mm within a 180 mm grid", () => {
  const rows = [[{ pitch: 2.8, plate: 52 }, 2.8], [{ pitch: 0, plate: 52 }, 180 / 52], [{ pitch: 0, plate: 10 }, 9], [{ pitch: 0, plate: 160 }, 1.125]];
  for (const [job, s] of rows) assert.equal(cellMm(job), s);
});

test("list pages hold 75 colours each, none with the list off", () => {
  const rows = [[20, undefined, 1], [75, true, 1], [76, true, 2], [200, true, 3], [200, false, 0], [0, true, 0]];
  for (const [n, stats, pages] of rows) assert.equal(listPages({ counts: counts(n), stats }), pages, `${n} ${stats}`);
  // 200 colours: the third page has two column heads.
  assert.deepEqual([listColumns(0, 200), listColumns(75, 200), listColumns(150, 200)], [3, 3, 2]);
  assert.deepEqual(listSlot(0), { column: 0, row: 0, x: 15, y: 57 });
  assert.deepEqual(listSlot(74), { column: 2, row: 24, x: 139, y: 273 });
  assert.deepEqual(listSlot(101), { column: 1, row: 1, x: 77, y: 66 });
});

test("grid page captions name the scale, the columns and rows and the pegboard", () => {
  const rows = [
    [{ x: 0, y: 0, cols: 52, rows: 52 }, 2.8, 52, "实寸 1:1    /    第 1–52 列 · 第 1–52 行    /    底板第 1 行第 1 列"],
    [{ x: 36, y: 0, cols: 16, rows: 36 }, 0, 52, "读图版    /    第 37–52 列 · 第 1–36 行    /    底板第 1 行第 1 列"],
    [{ x: 468, y: 52, cols: 32, rows: 52 }, 2.8, 52, "实寸 1:1    /    第 469–500 列 · 第 53–104 行    /    底板第 2 行第 10 列"],
  ];
  for (const [tile, pitch, plate, text] of rows) assert.equal(gridCaption(tile, pitch, plate), text);
  assert.equal(rulerCaption(2.8), "50 mm 校准尺    /    柱距 2.8 mm");
  assert.equal(rulerCaption(3), "50 mm 校准尺    /    柱距 3 mm");
});

test("longer codes are set smaller", () => {
  const close = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} ≠ ${b}`);
  close(codeSize(2.8, "A12"), 2.968);
  close(codeSize(2.8, "H-101"), 2.24);
  close(codeSize(2.8, "A1"), 2.968);
});
