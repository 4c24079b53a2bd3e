import { test } from "node:test";
import assert from "node:assert/strict";
import {
  insets, shownArea, layout, zoomLabel, zoomed, gridPixels, boardPixels, dark, readCalibration, beadRatio,
} from "../../web/board/view.js";

test("margins by page and layout, narrow tested first", () => {
  const cases = [
    ["retouch", true, true, {}, [68, 10, 62, 10]],
    ["retouch", false, true, {}, [60, 16, 10, 88]],
    ["retouch", false, false, {}, [84, 28, 28, 108]],
    ["make", true, false, { hasGrid: true, w: 60, h: 30, plate: 52 }, [116, 12, 84, 12]],
    ["make", true, false, { hasGrid: true, w: 52, h: 52, plate: 52 }, [12, 12, 84, 12]],
    ["make", false, true, {}, [10, 10, 10, 10]],
    ["adjust", false, false, {}, [28, 28, 84, 28]],
    ["adjust", false, true, {}, [10, 10, 56, 10]],
    ["prep", true, false, {}, [14, 16, 64, 16]],
  ];
  for (const [page, narrow, short, o, want] of cases) assert.deepEqual(insets(page, narrow, short, o), want, page);
});

test("the make page shows the board being assembled", () => {
  assert.deepEqual(shownArea("make", 60, 30, 52, 1), { gw: 8, gh: 30, bx: 52, by: 0 });
  assert.deepEqual(shownArea("make", 60, 60, 52, 3), { gw: 8, gh: 8, bx: 52, by: 52 });
  assert.deepEqual(shownArea("retouch", 60, 30, 52, 1), { gw: 60, gh: 30, bx: 0, by: 0 });
});

test("fitting, real size and a clamped pan", () => {
  const base = { viewW: 1000, viewH: 700, margins: [28, 28, 84, 28], gw: 52, gh: 52, zoom: 1, real: false,
    pitch: 2.8, calibration: 113.4, panX: 0, panY: 0 };
  const fit = layout(base);
  // Free area 944 × 588: height limits, 588 / 52 per cell.
  assert.equal(fit.unit, 588 / 52);
  assert.equal(fit.top, 28);
  assert.equal(fit.left, 28 + (944 - 588) / 2);
  const real = layout({ ...base, real: true });
  assert.ok(Math.abs(real.unit - 10.584) < 1e-9);
  const far = layout({ ...base, zoom: 2, panX: 1e6, panY: -1e6 });
  assert.equal(far.panX, (52 * far.unit) / 2);
  assert.equal(far.panY, -(52 * far.unit) / 2);
});

test("zoom labels and limits", () => {
  let z = { zoom: 1, panX: 10, panY: -4 };
  for (let i = 0; i < 6; i++) z = zoomed(z.zoom, 1.3, z.panX, z.panY);
  assert.equal(zoomLabel(false, z.zoom), "483%");
  assert.ok(Math.abs(z.panX - 10 * 1.3 ** 6) < 1e-9);
  assert.equal(zoomLabel(false, 1), "适合窗口");
  assert.equal(zoomLabel(true, 3), "实寸");
  for (let i = 0; i < 30; i++) z = zoomed(z.zoom, 1.3, z.panX, z.panY);
  assert.equal(z.zoom, 65);
  for (let i = 0; i < 60; i++) z = zoomed(z.zoom, 1 / 1.3, z.panX, z.panY);
  assert.equal(z.zoom, 0.45);
});

test("pixels per cell of the whole grid and of one board", () => {
  assert.equal(gridPixels(1, 1), 54);
  assert.equal(gridPixels(500, 500), 7);
  assert.equal(boardPixels(52, 52), 48);
  assert.equal(boardPixels(160, 160), 16);
});

test("dark colours carry white codes", () => {
  assert.equal(dark("#000000"), true);
  assert.equal(dark("#FFFFFF"), false);
  assert.equal(dark("#4b2b1c"), true);
});

test("a stored calibration outside the slider's range or not a finite number is ignored", () => {
  const cases = [[null, null], ["120.5", 120.5], ["45", 45], ["44.9", null], ["361", null], ["\"120\"", null],
    ["1e999", null], ["NaN", null], ["oops", null], ["0", null]];
  for (const [raw, want] of cases) assert.equal(readCalibration(raw), want, String(raw));
});

test("bead ratio", () => {
  assert.equal(beadRatio(true, 2.6, 2.8), 2.6 / 2.8);
  assert.equal(beadRatio(false, 2.6, 2.8), 0.95);
});
