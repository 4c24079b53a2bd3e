import { test } from "node:test";
import assert from "node:assert/strict";
import { emptyHooks, hooks, provide } from "../../web/src/hooks.js";
import { newId } from "../../web/src/ids.js";
import { resetState, S } from "../../web/src/state.js";
import { createRunner } from "../../web/convert/run.js";

test("newId is the time in base 36 and up to six base-36 digits of the fraction", () => {
  assert.equal(newId(1700000000000, 0.5), (1700000000000).toString(36) + "i");
  const id = newId(1700000000000, 0.123456789);
  assert.equal(id.slice(0, 8), (1700000000000).toString(36));
  assert.equal(id.length, 14);
  assert.equal(newId(1, 0), "1");
  for (let i = 0; i < 50; i++) assert.match(newId(), /^[0-9a-z]{9,15}$/);
});

test("the open work starts with its initial values", () => {
  const source = { sample: true };
  S.cells = [1];
  S.name = "别的";
  resetState(source);
  assert.equal(S.cells, null);
  assert.equal(S.source, source);
  const want = {
    w: 29, h: 29, brand: "MARD 221 · 通用", craft: 0, mode: 0, name: "草莓兔兔", ink: 0, dirty: false,
    tool: "Pencil", brush: 1, beads: true, pixel: false, real: false, zoom: 1, panX: 0, panY: 0, unit: 1,
    src: null, page: "home", step: "adjust", imageId: "", restoring: 0, at: 0, hue: -1, opened: false,
  };
  for (const [k, v] of Object.entries(want)) assert.equal(S[k], v, k);
  // The conversion counter is the runner's.
  assert.equal(createRunner({ spawn: () => null, convertHere: () => [] }).current(), 0, "job");
  assert.deepEqual(S.area, [0, 0, 1, 1]);
  assert.deepEqual(S.spec, { diameter: 2.6, pitch: 2.8, plate: 52 });
  assert.deepEqual([S.undo, S.redo, S.counts], [[], [], []]);
  assert.deepEqual(S.zoneDone, {});
  assert.equal(S.finished.size, 0);
  assert.match(S.wid, /^[0-9a-z]+$/);
  S.spec.plate = 29;
  resetState(null);
  assert.equal(S.spec.plate, 52, "the defaults are copied, not shared");
});

test("hooks answer their defaults until provided; unknown names are refused", () => {
  assert.equal(hooks.startChoice(), false);
  assert.equal(hooks.completed(), "");
  assert.ok(emptyHooks().includes("renderPrep"));
  let called = 0;
  provide({ renderPrep: () => called++ });
  hooks.renderPrep();
  assert.equal(called, 1);
  assert.ok(!emptyHooks().includes("renderPrep"));
  assert.throws(() => provide({ renderPerp() {} }), /unknown hook renderPerp/);
});
