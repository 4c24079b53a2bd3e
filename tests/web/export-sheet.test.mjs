// The raster sheet's layout arithmetic and texts, per device class.
import { test } from "node:test";
import assert from "node:assert/strict";
import { canvasSize, cell, codesShown, fg, previewScale, productTag, sheetPlan, summary } from "../../web/export/layout.js";
import { deviceClass, pixelLimits } from "../../web/export/device.js";

const swatches = Array.from({ length: 130 }, (_, i) => [`C${i}`, "#808080"]);
function job({ w, h, colours = 1, ...rest }) {
  const counts = Array.from({ length: colours }, (_, i) => [i, 1]);
  return { w, h, counts, cells: new Int16Array(w * h), pal: swatches, brand: "MARD", name: "", ...rest };
}
const classes = { desktop: [false, false], mobile: [true, false], low: [false, true] };

/** The file's [width, height] as the sheet answers it. */
function fileSize(j, device) {
  const plan = sheetPlan(j, ...classes[device]);
  return canvasSize(plan, plan.fullScale, pixelLimits(...classes[device]).side);
}

test("cell size, list columns and file size per device class", () => {
  const rows = [
    // grid, device, cell size, list columns, file size
    [{ w: 52, h: 52, colours: 20 }, "desktop", 78, 15, [4312, 4600]],
    [{ w: 52, h: 52, colours: 20, effect: true }, "desktop", 78, 15, [4312, 4388]],
    [{ w: 52, h: 52, colours: 20 }, "mobile", 54, 10, [3016, 3304]],
    [{ w: 52, h: 52, colours: 20 }, "low", 40, 7, [2260, 2606]],
    [{ w: 500, h: 500, colours: 120 }, "desktop", 8, 14, [4116, 4810]],
    [{ w: 500, h: 500, colours: 120 }, "low", 78, 139, [2443, 2457]],
    [{ w: 1, h: 500 }, "desktop", 11, 4, [1380, 5852]],
    [{ w: 500, h: 1 }, "desktop", 12, 21, [6124, 366]],
    [{ w: 52, h: 52, colours: 20, stats: false }, "desktop", 78, 15, [4312, 4388]],
    // Scaled from its longest side, the file must not round up to 3073.
    [{ w: 1, h: 475 }, "low", 78, 4, [113, 3072]],
  ];
  for (const [grid, device, s, cols, size] of rows) {
    const j = job(grid);
    const plan = sheetPlan(j, ...classes[device]);
    const what = `${grid.w}×${grid.h} ${device}`;
    assert.equal(plan.s, s, what);
    assert.equal(plan.cols, cols, what);
    assert.deepEqual(fileSize(j, device), size, what);
    const { budget, side } = pixelLimits(...classes[device]);
    assert.ok(size[0] * size[1] <= budget * 1.001 && Math.max(...size) <= side, what);
  }
});

test("a grid too large to fit unscaled keeps the plan with the largest file cells", () => {
  const plan = sheetPlan(job({ w: 500, h: 500, colours: 120 }), false, true);
  assert.ok(Math.abs(plan.fullScale - 0.0622) < 0.0005, String(plan.fullScale));
  assert.ok(Math.abs(plan.px - 4.85) < 0.01, String(plan.px));
  // No other cell size gives larger cells in the file.
  for (let s = 6; s < 78; s++) {
    const width = Math.max(1380, 502 * s + 100);
    const cols = Math.floor((width - 80) / 280);
    const height = 140 + s + 500 * s + s + 36 + 96 + Math.ceil(120 / cols) * 58;
    const scale = Math.min(1, Math.sqrt(6e6 / (width * height)), 3072 / Math.max(width, height));
    assert.ok(s * scale <= plan.px, `s ${s}`);
  }
});

test("a note moves the grid 40 layout pixels down", () => {
  const plain = sheetPlan(job({ w: 30, h: 30 }), false);
  const noted = sheetPlan(job({ w: 30, h: 30, note: "备注" }), false);
  assert.equal(noted.s, plain.s);
  assert.equal(noted.top - plain.top, 40);
  assert.equal(noted.bottom - plain.bottom, 40);
});

test("the preview is the same layout within 1 250 000 pixels and 1500 on its longest side", () => {
  const rows = [
    [{ w: 52, h: 52, colours: 20 }, [1083, 1155]],
    // Scaled from its longest side, a tall sheet must not round up to 1501.
    [{ w: 1, h: 500 }, [354, 1500]],
    [{ w: 500, h: 1 }, [1500, 90]],
  ];
  for (const [grid, size] of rows) {
    const plan = sheetPlan(job(grid), false);
    const scale = previewScale(plan);
    const got = canvasSize(plan, scale, 1500);
    assert.deepEqual(got, size, `${grid.w}×${grid.h}`);
    assert.ok(got[0] * got[1] <= 1250000 * 1.002);
  }
});

test("codes are written only in cells of at least 12 file pixels, and only when asked", () => {
  const rows = [
    [{ w: 52, h: 52 }, true],
    [{ w: 52, h: 52, codes: false }, false],
    [{ w: 500, h: 500, colours: 120 }, false], // 8 px cells
    [{ w: 500, h: 1 }, true], // exactly 12
  ];
  for (const [grid, shown] of rows) {
    const j = job(grid);
    assert.equal(codesShown(j, sheetPlan(j, false)), shown, JSON.stringify(grid));
  }
});

test("device class from the user agent, touch points and memory", () => {
  const rows = [
    [{ userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, { mobile: false, lowMemory: false }],
    [{ userAgent: "Mozilla/5.0 (Linux; ANDROID 13)" }, { mobile: true, lowMemory: false }],
    [{ userAgent: "Mozilla/5.0 (iPad; CPU OS 17)" }, { mobile: true, lowMemory: false }],
    [{ userAgent: "x", maxTouchPoints: 1 }, { mobile: false, lowMemory: false }],
    [{ userAgent: "x", maxTouchPoints: 5 }, { mobile: true, lowMemory: false }],
    [{ userAgent: "x", deviceMemory: 2 }, { mobile: false, lowMemory: true }],
    [{ userAgent: "x", deviceMemory: 4 }, { mobile: false, lowMemory: false }],
    [{}, { mobile: false, lowMemory: false }],
  ];
  for (const [nav, expected] of rows) assert.deepEqual(deviceClass(nav), expected, JSON.stringify(nav));
  // Low memory is tested before mobile.
  assert.deepEqual(pixelLimits(true, true), { budget: 6000000, side: 3072 });
  assert.deepEqual(pixelLimits(true, false), { budget: 10000000, side: 4096 });
  assert.deepEqual(pixelLimits(false, false), { budget: 21000000, side: 6144 });
});

test("summary line: palette, size, totals, designer, mirror", () => {
  const counts = [[0, 30], [1, 12]];
  const base = { brand: "MARD 221 · 通用", w: 29, h: 30, counts };
  const rows = [
    [{}, "MARD 221 · 通用     29 × 30 格     42 颗 · 2 色"],
    [{ author: "小林", mirror: true }, "MARD 221 · 通用     29 × 30 格     42 颗 · 2 色     设计 / 小林     左右镜像"],
    [{ stats: false, author: "" }, "MARD 221 · 通用     29 × 30 格"],
    [{ brand: "" }, "29 × 30 格     42 颗 · 2 色"],
  ];
  for (const [extra, text] of rows) assert.equal(summary({ ...base, ...extra }), text);
});

test("product tag by layout and picture", () => {
  assert.equal(productTag({ layout: "shop" }), "作品交付   /   图纸");
  assert.equal(productTag({ layout: "shop", effect: true }), "作品交付   /   效果");
  assert.equal(productTag({ layout: "studio" }), "Tovel   /   制作图纸");
  assert.equal(productTag({ layout: "ink", effect: true }), "Tovel   /   成品效果");
});

test("code colour follows the swatch's relative luminance", () => {
  const rows = [["#757575", "#ffffff"], ["#767676", "#101010"], ["#0000FF", "#ffffff"], ["#ff0000", "#101010"], ["#FFFFFF", "#101010"], ["#000000", "#ffffff"]];
  for (const [hex, ink] of rows) assert.equal(fg(hex), ink, hex);
});

test("cell lookup mirrors columns and answers none for empty cells", () => {
  const pal = [["A1", "#111111"], ["B2", "#222222"]];
  const j = { w: 3, h: 2, pal, cells: Int16Array.from([0, -1, 1, 1, 1, 0]), mirror: false };
  assert.deepEqual([cell(j, 0, 0), cell(j, 1, 0), cell(j, 2, 1)], [pal[0], null, pal[0]]);
  const m = { ...j, mirror: true };
  assert.deepEqual([cell(m, 0, 0), cell(m, 1, 0), cell(m, 2, 0), cell(m, 0, 1)], [pal[1], null, pal[0], pal[0]]);
});
