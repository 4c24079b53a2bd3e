import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import vm from "node:vm";
import { qrGrid, qrPreview, quiet } from "../../web/intake/qr.js";

// The generator as the page has it: the library and its UTF-8 add-on run as one plain script.
const modules = new URL("../../node_modules/", import.meta.url);
const script = ["qrcode-generator/qrcode.js", "qrcode-generator/qrcode_UTF8.js"].map((f) => readFileSync(new URL(f, modules), "utf8"));
const context = vm.createContext({});
vm.runInContext(script.join("\n") + "\nthis.qrcode = qrcode;", context);
const qrcode = context.qrcode;
const jsQR = createRequire(import.meta.url)("jsqr");

const dark = { index: 7, code: "H7", lightness: 0.2 };
const light = { index: 2, code: "H2", lightness: 0.98 };

// Reads a grid back with the QR reader: each cell drawn as a 4 × 4 block, dark black, light white.
function readBack({ n, cells }) {
  const px = 4;
  const size = n * px;
  const rgba = new Uint8ClampedArray(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const v = cells[Math.floor(y / px) * n + Math.floor(x / px)] === dark.index ? 0 : 255;
      rgba.set([v, v, v, 255], (y * size + x) * 4);
    }
  const code = jsQR(rgba, size, size);
  return code && code.data;
}

test("hello is a version 1 code of 21 modules in a 29 × 29 grid with its quiet zone", () => {
  const { info, grid } = qrPreview("  hello ", qrcode, dark, light);
  assert.equal(info, "29 × 29 格 · H7 / H2");
  assert.equal(grid.n, 29);
  assert.equal(grid.cells.length, 29 * 29);
  for (let y = 0; y < 29; y++)
    for (let x = 0; x < 29; x++) {
      const inside = x >= quiet && x < 29 - quiet && y >= quiet && y < 29 - quiet;
      if (!inside) assert.equal(grid.cells[y * 29 + x], light.index, `quiet cell ${x},${y}`);
    }
  // The top-left finder pattern starts at the zone's inner corner: a dark 7 × 7 ring.
  for (let i = 0; i < 7; i++) {
    assert.equal(grid.cells[quiet * 29 + quiet + i], dark.index);
    assert.equal(grid.cells[(quiet + i) * 29 + quiet], dark.index);
  }
  assert.equal(readBack(grid), "hello");
});

test("texts of every script read back as typed, through their UTF-8 bytes", () => {
  for (const text of ["https://example.com/a?b=c&d=e", "生日快乐，小兔子！", "😀 ok", "<b>&amp;</b>"]) {
    const grid = qrGrid(text, qrcode, dark.index, light.index);
    assert.equal(readBack(grid), text, text);
  }
});

test("the preview's refusals", () => {
  const cases = [
    ["", light, { info: "", grid: null }],
    ["   ", light, { info: "", grid: null }],
    ["hello", { ...light, lightness: dark.lightness + 0.54 }, { info: "套装对比度不足，请换用含黑白的色卡", grid: null }],
    // The largest version holds 2331 bytes at level M; a Chinese character takes three.
    ["a".repeat(2332), light, { info: "内容过长，请缩短文字", grid: null }],
    ["你".repeat(778), light, { info: "内容过长，请缩短文字", grid: null }],
  ];
  for (const [text, l, want] of cases) assert.deepEqual(qrPreview(text, qrcode, dark, l), want, text.slice(0, 12));
  assert.equal(qrPreview("hello", qrcode, dark, { ...light, lightness: dark.lightness + 0.55 }).grid.n, 29);
  assert.equal(qrGrid("a".repeat(2331), qrcode, 1, 0).n, 177 + 8);
  assert.equal(qrGrid("你".repeat(777), qrcode, 1, 0).n, 177 + 8);
});
