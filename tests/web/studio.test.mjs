import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { budget, defaults, info, measure, strays, tally, tiles, zoneKey } from "../../web/studio/index.js";
import { craftOffers, numbers, paletteName, standard221, stockBrand, things } from "../../web/studio/index.js";

const close = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} ≠ ${b}`);
const grid = (w, h, fill = -1) => new Int16Array(w * h).fill(fill);

test("finished size", () => {
  const { diameter, pitch } = defaults;
  assert.deepEqual(measure(grid(10, 10), 10, diameter, pitch), [0, 0]);
  const one = grid(10, 10);
  one[34] = 2;
  const [w1, h1] = measure(one, 10, diameter, pitch);
  close(w1, 0.26);
  close(h1, 0.26);
  const [w, h] = measure(grid(52, 3, 0).fill(-1, 52), 52, diameter, pitch);
  close(w, 14.54);
  close(h, 0.26);
  const corners = grid(5, 4);
  corners[1] = 0;
  corners[4 * 5 - 2] = 1; // (1, 0) and (3, 3)
  const [cw, ch] = measure(corners, 5, diameter, pitch);
  close(cw, (2 * 2.8 + 2.6) / 10);
  close(ch, (3 * 2.8 + 2.6) / 10);
});

test("tiles: boards row-major, pages inside each board, edges cut short", () => {
  const t = (x, y, cols, rows) => ({ x, y, cols, rows });
  assert.deepEqual(tiles(60, 30, 52, 0), [t(0, 0, 52, 30), t(52, 0, 8, 30)]);
  assert.deepEqual(tiles(52, 52, 52, 5), [t(0, 0, 36, 36), t(36, 0, 16, 36), t(0, 36, 36, 16), t(36, 36, 16, 16)]);
  assert.deepEqual(tiles(104, 52, 52, 2.8), [t(0, 0, 52, 52), t(52, 0, 52, 52)]);
  // 70 × 60 on 52 boards with 36-peg pages: a page never crosses into another board.
  const pages = tiles(70, 60, 52, 5);
  assert.deepEqual(pages.slice(0, 5), [t(0, 0, 36, 36), t(36, 0, 16, 36), t(0, 36, 36, 16), t(36, 36, 16, 16), t(52, 0, 18, 36)]);
  assert.equal(pages.length, 9);
  for (const p of pages) assert.equal(Math.floor(p.x / 52), Math.floor((p.x + p.cols - 1) / 52));
});

test("tiles refuse a board size or pitch that gives no whole pages", () => {
  for (const [plate, pitch] of [[0, 0], [29.5, 0], [29.5, 5], [52, 200], [52, -1], [52, NaN]]) {
    assert.throws(() => tiles(10, 10, plate, pitch), { message: "请检查底板与柱距" }, `${plate} ${pitch}`);
  }
});

test("zone keys name the board's column and row and the colour", () => {
  assert.equal(zoneKey(52, 0, 52, 17), "1,0:17");
  assert.equal(zoneKey(0, 58, 29, 0), "0,2:0");
});

test("tally: beads per board in first-appearance order, done colours and totals", () => {
  // 4 × 2 grid on 2-peg boards: boards (0,0) and (2,0).
  const cells = Int16Array.from([5, 3, -1, 3, 3, 5, 3, -1]);
  const t = tally({ cells, w: 4, h: 2, plate: 2, zoneDone: { "1,0:3": true, "0,0:9": true }, finished: [] });
  assert.equal(t.boards.length, 2);
  assert.deepEqual([...t.boards[0].used], [[5, 2], [3, 2]]);
  assert.deepEqual([...t.boards[1].used], [[3, 2]]);
  assert.deepEqual([t.boards[0].total, t.boards[0].made, [...t.boards[0].done]], [4, 0, []]);
  assert.deepEqual([t.boards[1].total, t.boards[1].made, [...t.boards[1].done]], [2, 2, [3]]);
  assert.deepEqual([t.total, t.made], [6, 2]);
  assert.deepEqual([...t.colors], [[5, 2], [3, 4]]);
  assert.deepEqual(t.boards.map(({ x, y, cols, rows }) => [x, y, cols, rows]), [[0, 0, 2, 2], [2, 0, 2, 2]]);
});

test("tally: a colour in finished is done on every board that uses it; an empty board is complete", () => {
  const cells = Int16Array.from([1, 1, -1, -1, 2, 1, -1, -1]);
  for (const finished of [[1], new Set([1])]) {
    const t = tally({ cells, w: 4, h: 2, plate: 2, finished });
    assert.deepEqual([...t.boards[0].done], [1]);
    assert.equal(t.boards[0].made, 3);
    assert.deepEqual([t.boards[1].total, t.boards[1].made], [0, 0]);
  }
  // Defaults, and a mark that is not true, count nothing.
  const t = tally({ cells, w: 4, h: 2, plate: 2, zoneDone: { "0,0:1": 1 } });
  assert.equal(t.made, 0);
});

test("info is the tally of a work with its plate and progress", () => {
  const work = { cells: grid(60, 30, 4), w: 60, h: 30, spec: { ...defaults, plate: 29 }, zoneDone: { "2,1:4": true }, finished: new Set() };
  const t = info(work);
  assert.equal(t.boards.length, 6);
  assert.equal(t.made, 2 * 1); // the last board is 2 × 1 cells
  assert.equal(t.total, 1800);
});

test("budget: need, packs and the price of the packs", () => {
  const pal = [["A1", "#FFFFFF"], ["B2", "#000000"]];
  let b = budget([[0, 120]], pal, { A1: 30 }, 100, 2.5);
  assert.deepEqual(b.rows, [{ id: 0, n: 120, have: 30, need: 90, packs: 1 }]);
  assert.equal(b.buy, 2.5);
  b = budget([[0, 120]], pal, { A1: 150 }, 100, 2.5);
  assert.deepEqual([b.rows[0].need, b.rows[0].packs, b.buy], [0, 0, 0]);
  b = budget([[1, 250], [0, 10]], pal, new Map([["A1", 3]]), 100, 0);
  assert.deepEqual(b.rows.map((r) => [r.id, r.have, r.need, r.packs]), [[1, 0, 250, 3], [0, 3, 7, 1]]);
  assert.equal(b.buy, 0);
});

// The rare-colour plan with a stand-in for the colour model: nearest by the first hex digit pair.
const byRed = (from, to) =>
  from.map(([, hex]) => {
    const red = (h) => parseInt(h.slice(1, 3), 16);
    let best = 0;
    to.forEach(([, h], i) => {
      if (Math.abs(red(h) - red(hex)) < Math.abs(red(to[best][1]) - red(hex))) best = i;
    });
    return best;
  });

test("strays: the limit is 0.12 % of the beads, at least 3", () => {
  const pal = [["A", "#100000"], ["B", "#800000"], ["C", "#F00000"], ["D", "#E00000"], ["E", "#200000"]];
  // 2704 beads: limit 3.
  let plan = strays([[0, 1500], [1, 1198], [2, 3], [3, 3]], pal, byRed);
  assert.deepEqual(plan.ids, [2, 3]);
  // 10 000 beads: limit 12, so 12 beads are rare and 13 are not.
  plan = strays([[0, 5000], [1, 4963], [2, 12], [3, 13], [4, 12]], pal, byRed);
  assert.deepEqual(plan.ids, [2, 4]);
  assert.deepEqual([...plan.map], [[2, 3], [4, 0]]);
  assert.deepEqual([plan.beads, plan.left], [24, 3]);
  plan = strays([[0, 5000], [1, 4964], [2, 11], [3, 13], [4, 12]], pal, byRed);
  assert.deepEqual(plan.ids, [2, 4]);
});

test("strays: nothing without a rare colour or with fewer than two kept colours", () => {
  const pal = [["A", "#100000"], ["B", "#800000"], ["C", "#F00000"]];
  assert.equal(strays([[0, 2000], [1, 704]], pal, byRed), null);
  assert.equal(strays([[0, 2700], [1, 2], [2, 2]], pal, byRed), null);
  assert.equal(strays([], pal, byRed), null);
});

const enginePath = new URL("../../build/wasm/engine.js", import.meta.url);
test("strays folds rare colours into the nearest kept colour by the engine's colour model", { skip: !existsSync(enginePath) && "engine not built" }, async () => {
  const engine = createRequire(import.meta.url)(enginePath.pathname);
  await engine.engineReady;
  const pal = [["W", "#FFFFFF"], ["K", "#000000"], ["R", "#FF0000"], ["G1", "#F0F0F0"], ["D1", "#101010"], ["P", "#FF2020"]];
  const plan = strays([[0, 1000], [1, 1000], [2, 700], [3, 2], [4, 1], [5, 3]], pal, engine.nearest);
  assert.deepEqual([...plan.map], [[3, 0], [4, 1], [5, 2]]);
  assert.deepEqual([plan.beads, plan.left], [6, 3]);
  // A tie goes to the first kept colour in counts order: two identical kept colours.
  const twin = [["X", "#123456"], ["Y", "#123456"], ["Z", "#123457"]];
  assert.deepEqual([...strays([[1, 2000], [0, 2000], [2, 1]], twin, engine.nearest).map], [[2, 1]]);
});

test("table families and display names", () => {
  assert.equal(stockBrand("MARD 221 · 通用"), "MARD 221");
  assert.equal(stockBrand("MARD 221"), "MARD 221");
  assert.equal(stockBrand("MARD 291"), "MARD 291");
  assert.equal(paletteName("MARD 221"), "MARD 221 · 旧版");
  assert.equal(paletteName("MARD 221 · 通用"), "MARD 221 · 通用");
  assert.equal(paletteName("自定 我的"), "自定 我的");
  assert.equal(stockBrand("自定 小猫"), "自定 小猫");
});

const tableKeys = Object.keys(JSON.parse(readFileSync(new URL("../../data/palettes/tables.json", import.meta.url), "utf8")));

test("the default table is the last built-in one, with a middle dot", () => {
  assert.equal(standard221, "MARD 221 \u00b7 通用");
  assert.equal(tableKeys[7], standard221);
});

test("crafts: words and the tables each offers", () => {
  assert.deepEqual(numbers, ["颗", "针", "针", "块"]);
  assert.deepEqual(things, ["豆子", "绣线", "毛线", "积木"]);
  const offered = [
    ["MARD 221", "MARD 291", "COCO 291", "漫漫 278", "盼盼 289", "MARD 221 · 通用"],
    ["DMC 常用色"],
    ["DMC 常用色"],
    ["BrickLink 常用色"],
  ];
  offered.forEach((want, craft) => assert.deepEqual(tableKeys.filter((k) => craftOffers(craft, k)), want, `craft ${craft}`));
  assert.deepEqual(tableKeys.filter((k) => craftOffers(4, k)), []);
  // A kit named like another craft's table still belongs to fuse beads.
  assert.equal(craftOffers(0, "自定 DMC 红"), true);
  assert.equal(craftOffers(1, "自定 DMC 红"), false);
  assert.equal(craftOffers(3, "自定 Brick"), false);
});
