import { test } from "node:test";
import assert from "node:assert/strict";
import { offeredKeys, startKey, switchPlan, indexMap, remapCells } from "../../web/palette/rules.js";

const keys = ["MARD 221", "MARD 291", "COCO 291", "漫漫 278", "盼盼 289", "DMC 常用色", "BrickLink 常用色", "MARD 221 · 通用", "自定 DMC 我的"];

test("each craft offers its tables in the given order, and starts on its first or the standard one", () => {
  assert.deepEqual(offeredKeys(keys, 0), ["MARD 221", "MARD 291", "COCO 291", "漫漫 278", "盼盼 289", "MARD 221 · 通用", "自定 DMC 我的"]);
  assert.deepEqual(offeredKeys(keys, 1), ["DMC 常用色"]);
  assert.deepEqual(offeredKeys(keys, 2), ["DMC 常用色"]);
  assert.deepEqual(offeredKeys(keys, 3), ["BrickLink 常用色"]);
  assert.deepEqual([0, 1, 2, 3].map((c) => startKey(keys, c)), ["MARD 221 · 通用", "DMC 常用色", "DMC 常用色", "BrickLink 常用色"]);
});

test("what a switch does, by source, hand edits, family and progress", () => {
  const within = { next: "MARD 221", brand: "MARD 221 · 通用", mode: 0, craft: 0 };
  const across = { next: "COCO 291", brand: "MARD 291", mode: 0, craft: 0 };
  const cases = [
    ["clean, other family", { hasSource: true, dirty: false, touched: false, ...across }, "convert"],
    ["clean, same family, no progress", { hasSource: true, dirty: false, touched: false, ...within }, "convert"],
    ["clean, same family, progress", { hasSource: true, dirty: false, touched: true, ...within }, "remap", true],
    ["clean with progress, key unchanged", { hasSource: true, dirty: false, touched: true, ...within, next: "MARD 221 · 通用" }, "none"],
    ["edited, same family", { hasSource: true, dirty: true, touched: false, ...within }, "remap", true],
    ["edited, other family", { hasSource: true, dirty: true, touched: true, ...across }, "remap", false],
    ["edited, same table, other craft", { hasSource: true, dirty: true, touched: false, ...within, next: "MARD 221 · 通用", mode: 1 }, "remap", false],
    ["no source, same family", { hasSource: false, dirty: false, touched: false, ...within }, "remap", true],
    ["no source, key unchanged", { hasSource: false, dirty: false, touched: false, ...within, next: "MARD 221 · 通用" }, "none"],
    ["no source, other family", { hasSource: false, dirty: false, touched: false, ...across }, "remap", false],
  ];
  for (const [what, o, action, same] of cases) {
    const plan = switchPlan(o);
    assert.equal(plan.action, action, what);
    if (same !== undefined) assert.equal(plan.same, same, what);
  }
});

test("a remap keeps indices within a family, takes the nearest otherwise, and leaves empty cells", () => {
  const from = [["A", "#000000"], ["B", "#ffffff"], ["C", "#ff0000"]];
  const to = [["X", "#ffffff"], ["Y", "#000000"]];
  let asked = 0;
  const nearest = () => (asked++, [1, 0, 1]);
  assert.deepEqual(indexMap(from, to, true, nearest), [0, 1, 2]);
  assert.equal(asked, 0);
  const map = indexMap(from, to, false, nearest);
  assert.deepEqual(Array.from(remapCells(Int16Array.from([0, -1, 1, 2, -1]), map)), [1, -1, 0, 1, -1]);
});
