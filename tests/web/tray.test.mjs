import { test } from "node:test";
import assert from "node:assert/strict";
import { trayRows, pickerMatches, swapCandidates, hintTexts, hintKey, applyMerge } from "../../web/tray/rows.js";

test("a chosen colour the grid does not use comes first at count 0", () => {
  const counts = [[4, 10], [2, 3]];
  assert.deepEqual(trayRows(counts, 7, 10), [[7, 0], [4, 10], [2, 3]]);
  assert.deepEqual(trayRows(counts, 2, 10), counts);
  assert.deepEqual(trayRows(counts, 12, 10), counts);
});

test("the picker's search is a plain substring, never a pattern", () => {
  const pal = [["A1", "#000000"], ["A10", "#111111"], ["B1", "#222222"], ["H.1", "#333333"], ["C(2", "#444444"]];
  const cases = [[" a1 ", [0, 1]], ["1", [0, 1, 2, 3]], [".", [3]], ["(", [4]], ["", [0, 1, 2, 3, 4]], ["[", []], ["a.*", []]];
  for (const [text, want] of cases) assert.deepEqual(pickerMatches(pal, text), want, text);
});

// Colours on a line: the distance is the squared difference of their positions.
const line = (positions) => (a, b) => (positions[a] - positions[b]) ** 2;

test("swap candidates: near ones in the grid, near ones in stock and the four nearest, in nearness order", () => {
  const pal = Array.from({ length: 16 }, (_, i) => [`C${i}`, "#000000"]);
  const pos = pal.map((_, i) => i);
  // Colour 0 is swapped (30 beads); 9, 11 and 12 are in the grid; 13 and 14 have enough stock.
  const counts = [[0, 30], [9, 5], [11, 4], [12, 2], [15, 1]];
  const stock = { C13: 40, C14: 30, C5: 29, C9: 34 };
  const got = swapCandidates(0, counts, pal, stock, line(pos));
  assert.deepEqual(got.map((c) => c.id), [1, 2, 3, 4, 9, 11, 12, 13, 14]);
  assert.deepEqual(got.map((c) => c.note), ["要新买", "要新买", "要新买", "要新买", "图里已经有", "图里已经有", "图里已经有", "家里够用", "家里够用"]);
});

test("the stock check counts the candidate's own beads", () => {
  const pal = [["X", "#000"], ["Y", "#000"]];
  const near = swapCandidates(0, [[0, 30], [1, 80]], pal, { Y: 100 }, line([0, 1]));
  assert.deepEqual(near, [{ id: 1, note: "图里已经有" }]);
  const enough = swapCandidates(0, [[0, 30], [1, 70]], pal, { Y: 100 }, line([0, 1]));
  assert.deepEqual(enough, [{ id: 1, note: "家里够用" }]);
});

test("equal distances keep palette order", () => {
  const pal = Array.from({ length: 8 }, (_, i) => [`C${i}`, "#000"]);
  const got = swapCandidates(3, [[3, 1]], pal, {}, () => 1);
  assert.deepEqual(got.map((c) => c.id), [0, 1, 2, 4]);
});

test("merge hint texts for one and for many rare colours", () => {
  const pal = Array.from({ length: 10 }, (_, i) => [`P${i}`, "#000"]);
  const one = hintTexts({ ids: [3], beads: 2, left: 7 }, pal, "颗");
  assert.deepEqual(one, { title: "P3 一共只用 2 颗", text: "它可以并进相近色，不用单独买一包。", action: "合并，变成 7 种颜色" });
  const six = hintTexts({ ids: [1, 2, 3, 4, 5, 6], beads: 9, left: 3 }, pal, "针");
  assert.equal(six.title, "有 6 种颜色一共只用 9 针");
  assert.equal(six.text, "P1、P2、P3、P4 等可以并进相近色，不用单独买 6 包。");
  const two = hintTexts({ ids: [1, 2], beads: 3, left: 3 }, pal, "颗");
  assert.equal(two.text, "P1、P2可以并进相近色，不用单独买 2 包。");
  assert.equal(hintKey("abc", { ids: [1, 2] }), "abc1,2");
});

test("a merge maps every rare cell and the ink follows", () => {
  const cells = Int16Array.from([1, 2, 3, -1, 2]);
  const ink = applyMerge(cells, new Map([[2, 1], [3, 1]]), 3);
  assert.deepEqual([...cells], [1, 1, 1, -1, 1]);
  assert.equal(ink, 1);
});
