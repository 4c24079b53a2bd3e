import { test } from "node:test";
import assert from "node:assert/strict";
import { marginsOf, areaOf, moveMargin, percent, cropLayout } from "../../web/intake/crop.js";

const close = (got, want, what) => {
  // Up to floating-point rounding.
  assert.equal(got.length, want.length, what);
  got.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 1e-12, `${what}: ${got} against ${want}`));
};

test("margins come from the crop and give it back", () => {
  assert.deepEqual(marginsOf([0, 0, 1, 1]), { left: 0, top: 0, right: 0, bottom: 0 });
  close(areaOf({ left: 0.1, top: 0.2, right: 0.3, bottom: 0 }), [0.1, 0.2, 0.6, 0.8], "10 20 30 0");
  const m = marginsOf([0.1, 0.2, 0.6, 0.8]);
  close([m.left, m.top, m.right, m.bottom], [0.1, 0.2, 0.3, 0], "margins");
  close(areaOf(marginsOf([0.123456, 0.05, 0.5, 0.9])), [0.123456, 0.05, 0.5, 0.9], "round trip");
});

test("a slider stops at 95 minus the opposite margin in whole percent", () => {
  const m = { left: 0.6, top: 0, right: 0, bottom: 0.123456 };
  const cases = [
    ["right", 50, 35],
    ["right", 35, 35],
    ["right", 20, 20],
    ["left", 90, 90],
    ["top", 90, 83],
  ];
  for (const [side, value, kept] of cases) {
    const moved = moveMargin(m, side, value);
    assert.equal(moved.value, kept, `${side} ${value}`);
    assert.equal(moved.margins[side], kept / 100);
    // The sides not moved keep their exact values.
    for (const other of ["left", "top", "right", "bottom"]) if (other !== side) assert.equal(moved.margins[other], m[other]);
  }
  // The opposite margin counts rounded: 60.4 % leaves 35, 60.5 % leaves 34.
  assert.equal(moveMargin({ left: 0.604, top: 0, right: 0, bottom: 0 }, "right", 90).value, 35);
  assert.equal(moveMargin({ left: 0.605, top: 0, right: 0, bottom: 0 }, "right", 90).value, 34);
  assert.deepEqual([percent(0.123456), percent(0.305)], [12, 31]);
});

test("a margin never goes below zero, even across a stored crop that keeps less than 5 %", () => {
  // A crop from a stored work or a sheet file can keep a sliver: the slider across from it stays at 0.
  const cases = [
    [{ left: 0, top: 0, right: 0.99, bottom: 0 }, "left", 30, 0],
    [{ left: 0, top: 0.97, right: 0, bottom: 0 }, "bottom", 1, 0],
    [{ left: 0, top: 0, right: 0.95, bottom: 0 }, "left", 10, 0],
  ];
  for (const [margins, side, value, kept] of cases) {
    const moved = moveMargin(margins, side, value);
    assert.equal(moved.value, kept, `${side} ${value}`);
    assert.equal(moved.margins[side], 0);
  }
});

test("the preview fits the whole picture into 340 × 230, centred, and places the kept part", () => {
  const none = { left: 0, top: 0, right: 0, bottom: 0 };
  const cases = [
    // Wide: the width fills, the height is centred.
    [680, 230, none, { x: 0, y: 57.5, width: 340, height: 115 }],
    // Small pictures are enlarged.
    [100, 100, none, { x: 55, y: 0, width: 230, height: 230 }],
    [34, 460, none, { x: 161.5, y: 0, width: 17, height: 230 }],
  ];
  for (const [w, h, m, want] of cases) {
    const got = cropLayout(w, h, m);
    const box = (b) => [b.x, b.y, b.width, b.height];
    close(box(got), box(want), `${w}×${h}`);
    close(box(got.keep), box(want), `${w}×${h} kept`);
  }
  const keep = cropLayout(100, 100, { left: 0.1, top: 0.2, right: 0.3, bottom: 0 }).keep;
  close([keep.x, keep.y, keep.width, keep.height], [55 + 23, 46, 138, 184], "kept rectangle");
});
