import { test } from "node:test";
import assert from "node:assert/strict";
import { stateOf } from "../../web/home/status.js";

/** A w × h bead record with every cell colour `fill`; more replaces fields. */
const record = (w, h, fill, more = {}) => ({ id: "w", w, h, brand: "MARD 221 · 通用", craft: 0, cells: new Array(w * h).fill(fill), ...more });

test("a work without beads has not been drawn yet and opens at the retouch step, whatever its step", () => {
  for (const stage of ["make", "prep", "adjust", undefined]) {
    assert.deepEqual(stateOf(record(3, 2, -1, { stage })), { total: 0, made: 0, text: "还没有画", cta: "接着画", to: "retouch" });
  }
});

test("without progress the status counts beads and colours, and the step it was left on picks the action", () => {
  // 2 colours over 5 beads, one empty cell.
  const cells = [0, 0, 7, 7, 7, -1];
  const cases = [
    ["prep", "去备豆", "prep"],
    ["make", "开始拼", "make"],
    ["retouch", "接着修", "retouch"],
    ["adjust", "接着调", "adjust"],
    [undefined, "接着调", "adjust"],
    ["constructor", "接着调", "adjust"],
    [3, "接着调", "adjust"],
  ];
  for (const [stage, cta, to] of cases) {
    const s = stateOf(record(3, 2, 0, { cells, stage }));
    assert.deepEqual(s, { total: 5, made: 0, text: "5 颗，2 种颜色", cta, to }, String(stage));
  }
});

test("the measure word follows the work's craft, or the craft its table is made for", () => {
  const cases = [
    [{ brand: "DMC 常用色", craft: 1 }, "4 针，1 种颜色"],
    [{ brand: "DMC 常用色", craft: 2 }, "4 针，1 种颜色"],
    [{ brand: "BrickLink 常用色", craft: 3 }, "4 块，1 种颜色"],
    // A stored craft its table cannot use, or none at all.
    [{ brand: "BrickLink 常用色", craft: 0 }, "4 块，1 种颜色"],
    [{ brand: "MARD 221 · 通用", craft: undefined }, "4 颗，1 种颜色"],
  ];
  for (const [more, text] of cases) assert.equal(stateOf(record(2, 2, 0, more)).text, text);
});

test("every colour done on every board: the work is all made and its action shows it off", () => {
  const marks = { zoneDone: { "0,0:0": true, "1,0:0": true } };
  // 60 × 2 on 52-peg plates: two boards.
  const spec = { diameter: 2.6, pitch: 2.8, plate: 52 };
  assert.deepEqual(stateOf(record(60, 2, 0, { spec, ...marks })), { total: 120, made: 120, text: "120 颗全部拼好了", cta: "晒一晒", to: "export" });
  // The older progress form: a colour finished on every board.
  assert.equal(stateOf(record(60, 2, 0, { spec, finished: [0] })).text, "120 颗全部拼好了");
});

test("partly made: the first board not yet made, counted from 1, and the beads made so far", () => {
  // 60 × 1, no specification: 29-peg plates, boards of 29, 29 and 2 cells. Board 1 is done.
  const s = stateOf(record(60, 1, 0, { zoneDone: { "0,0:0": true } }));
  assert.deepEqual(s, { total: 60, made: 29, text: "第 2 块板，拼了 29 颗", cta: "继续拼", to: "make" });
  // The same marks on 52-peg plates leave the first board itself unfinished.
  const spec = { diameter: 2.6, pitch: 2.8, plate: 52 };
  assert.equal(stateOf(record(60, 1, 0, { spec, zoneDone: { "1,0:0": true } })).text, "第 1 块板，拼了 8 颗");
  // Crochet counts stitches.
  assert.equal(stateOf(record(60, 1, 0, { brand: "DMC 常用色", craft: 2, zoneDone: { "0,0:0": true } })).text, "第 2 块板，拼了 29 针");
});

test("odd stored progress and a bad specification are read as a restore reads them, never thrown on", () => {
  const cases = [
    // A plate given as text, zero or a fraction would break the board plan: the defaults (52) apply.
    [{ spec: { diameter: 2.6, pitch: 2.8, plate: "52" }, zoneDone: { "1,0:0": true } }, "第 1 块板，拼了 8 颗"],
    [{ spec: { plate: 0 } }, "60 颗，1 种颜色"],
    [{ spec: { diameter: 2.6, pitch: 2.8, plate: 29.5 } }, "60 颗，1 种颜色"],
    // Marks that are not exactly true, keys of another form, and progress of the wrong type count for nothing.
    [{ zoneDone: { "0,0:0": 1, "a,b:0": true } }, "60 颗，1 种颜色"],
    [{ zoneDone: "0,0:0", finished: 0 }, "60 颗，1 种颜色"],
    [{ finished: { 0: true } }, "60 颗，1 种颜色"],
    [{ finished: ["0"] }, "60 颗，1 种颜色"],
  ];
  for (const [more, text] of cases) assert.equal(stateOf(record(60, 1, 0, more)).text, text, JSON.stringify(more));
});
