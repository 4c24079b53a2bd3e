import { test } from "node:test";
import assert from "node:assert/strict";
import { readStock, stockKey, withCount, shortage, shortRows, brandWord, priceLine, prepHeading, startLabel, listText } from "../../web/prep/stock.js";
import { boardName, mapHit, mapLayout, presetOn, presets, plateOn } from "../../web/prep/boards.js";

const pal = [["A1", "#FFFFFF"], ["A2", "#000000"], ["B7", "#FF0000"], ["H7", "#00FF00"]];

test("stock records of older or damaged forms read each field with its default and limits", () => {
  const cases = [
    [undefined, { stock: {}, pack: 100, price: 0 }],
    [null, { stock: {}, pack: 100, price: 0 }],
    [[1, 2], { stock: {}, pack: 100, price: 0 }],
    ["text", { stock: {}, pack: 100, price: 0 }],
    [{ stock: { A1: 30 } }, { stock: { A1: 30 }, pack: 100, price: 0 }],
    [{ stock: { A1: -5, A2: "40", B7: 2.5, H7: 12, C1: null, C2: 0 }, pack: 50, price: 2.5 }, { stock: { H7: 12, C2: 0 }, pack: 50, price: 2.5 }],
    [{ stock: { A1: 10000000 }, pack: 0, price: -1 }, { stock: {}, pack: 100, price: 0 }],
    [{ stock: [3], pack: 100001, price: 100000.5 }, { stock: {}, pack: 100, price: 0 }],
    [{ stock: {}, pack: "200", price: "3" }, { stock: {}, pack: 100, price: 0 }],
    [{ stock: { A1: 9999999 }, pack: 100000, price: 100000 }, { stock: { A1: 9999999 }, pack: 100000, price: 100000 }],
  ];
  for (const [raw, want] of cases) assert.deepEqual(readStock(raw), want, JSON.stringify(raw));
  // A record that gave "买 NaN 包" before: no pack and a text count.
  const s = shortage([[0, 250]], pal, readStock({ stock: { A1: "many" } }));
  assert.deepEqual(s.rows, [{ id: 0, n: 250, have: 0, need: 250, packs: 3 }]);
});

test("both MARD 221 tables share one stock key; other tables and kits have their own", () => {
  assert.equal(stockKey("MARD 221 · 通用"), "tovel-stock:MARD 221");
  assert.equal(stockKey("MARD 221"), "tovel-stock:MARD 221");
  assert.equal(stockKey("MARD 291"), "tovel-stock:MARD 291");
  assert.equal(stockKey("自定 我的 套装"), "tovel-stock:自定 我的 套装");
});

test("shortage in whole packs, enough stock, and the price of all packs", () => {
  const none = shortage([[0, 250]], pal, readStock({ pack: 100 }));
  assert.deepEqual([none.rows[0].need, none.rows[0].packs], [250, 3]);
  const enough = shortage([[0, 250]], pal, readStock({ stock: { A1: 250 } }));
  assert.deepEqual([enough.rows[0].need, enough.rows[0].packs, shortRows(enough).length], [0, 0, 0]);
  const priced = shortage([[0, 120], [1, 101], [2, 30]], pal, readStock({ stock: { A1: 30, B7: 30 }, price: 2.5 }));
  assert.deepEqual(priced.rows.map((r) => r.packs), [1, 2, 0]);
  assert.equal(priceLine(priced.buy), "大约 ¥7.50");
  assert.equal(priceLine(shortage([[0, 250]], pal, readStock({})).buy), "");
  // Replacing one count keeps the others, the pack and the price.
  assert.deepEqual(withCount(readStock({ stock: { A1: 3, A2: 4 }, pack: 50, price: 1 }), "A2", 0), { stock: { A1: 3, A2: 0 }, pack: 50, price: 1 });
});

test("the copied shopping list: header, two spaces after the code, full-width marks, no final line feed", () => {
  const s = shortage([[2, 250], [0, 80], [3, 101]], pal, readStock({ stock: { A1: 100 }, pack: 100 }));
  const beads = listText({ name: "草莓兔兔", brand: "MARD 221 · 通用", pal, s, material: "豆子", measure: "颗" });
  assert.equal(beads, "草莓兔兔 要买的豆子（MARD 221，每包 100 颗）\nB7  3 包（差 250 颗）\nH7  2 包（差 101 颗）");
  const one = shortage([[1, 5]], pal, readStock({ pack: 20 }));
  const thread = listText({ name: "小猫", brand: "DMC", pal, s: one, material: "绣线", measure: "针" });
  assert.equal(thread, "小猫 要买的绣线（DMC，每包 20 针）\nA2  1 包（差 5 针）");
  assert.equal(thread.split("\n").length, 2);
  assert.ok(!thread.endsWith("\n"));
});

test("page texts: heading, start button, the buy list's brand word", () => {
  assert.equal(prepHeading(0, 0, "豆子"), "先画点什么吧");
  assert.equal(prepHeading(5, 2, "豆子"), "还差 2 种颜色");
  assert.equal(prepHeading(5, 0, "毛线"), "毛线都齐了");
  assert.equal(startLabel(1, "豆子"), "先不买，直接开拼");
  assert.equal(startLabel(0, "积木"), "积木齐了，开拼");
  const words = [["MARD 221 · 通用", "MARD"], ["MARD 221", "MARD"], ["COCO 291", "COCO"], ["漫漫 200", "漫漫"], ["DMC", "DMC"], ["自定 小熊", "自定"]];
  for (const [brand, word] of words) assert.equal(brandWord(brand), word, brand);
});

test("board names count the boards across and down", () => {
  assert.equal(boardName(104, 52, 52), "2 块 52 格板");
  assert.equal(boardName(60, 30, 29), "6 块 29 格板");
  assert.equal(boardName(10, 10, 52), "1 块 52 格板");
  assert.equal(boardName(500, 500, 52), "100 块 52 格板");
});

test("the map's size, badges and line weight", () => {
  assert.deepEqual(mapLayout(104, 52, 52), { s: 360 / 104, width: 360, height: 180, font: 26, badges: true });
  // 500 cells wide on 10-peg boards: 7.2 map pixels a board, lines one pixel wide and no badges.
  const fine = mapLayout(500, 300, 10);
  assert.equal(fine.width, 360);
  assert.equal(fine.height, 216);
  assert.ok(fine.font < 11 && !fine.badges);
});

test("the map's hit-test: board under the press, held to the last column and row, nothing outside", () => {
  // 104 × 104 on 52-peg boards shown 200 × 200: four boards.
  const hit = (x, y) => mapHit(x, y, 200, 200, 104, 104, 52, 4);
  const cases = [[[10, 10], 0], [[150, 10], 1], [[10, 150], 2], [[199, 199], 3], [[200, 10], 1], [[200, 200], 3], [[10, 200], 2],
    [[-1, 10], -1], [[10, 201], -1]];
  for (const [[x, y], want] of cases) assert.equal(hit(x, y), want, `${x},${y}`);
  // 60 × 30 on 52-peg boards: the narrow second board.
  assert.equal(mapHit(355, 100, 360, 180, 60, 30, 52, 2), 1);
  assert.equal(mapHit(300, 100, 360, 180, 60, 30, 52, 2), 0);
  assert.equal(mapHit(10, 10, 0, 0, 60, 30, 52, 2), -1);
});

test("the board dialog's pressed states", () => {
  const [mini, standard] = presets;
  assert.equal(presetOn(mini, "2.6", "2.8"), true);
  assert.equal(presetOn(mini, "2.60", "2.8"), true);
  assert.equal(presetOn(mini, "2.6", "2.9"), false);
  assert.equal(presetOn(standard, "5", "5"), true);
  assert.equal(presetOn(standard, "", "5"), false);
  assert.equal(plateOn(52, "52"), true);
  assert.equal(plateOn(52, "52.0"), false);
  assert.equal(plateOn(29, ""), false);
});
