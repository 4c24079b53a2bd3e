import { test } from "node:test";
import assert from "node:assert/strict";
import { controls, withDefaults, panelStates, sizeCaption, pickLevel, resetOptions } from "../../web/adjust/options.js";

test("defaults, in the order of the controls", () => {
  const o = withDefaults({});
  assert.deepEqual(Object.keys(o), controls);
  assert.deepEqual(o, { difficulty: "", method: "cartoon", strength: "30", protect: true, maxColors: "", profile: "",
    bright: "0", contrast: "0", dither: "", limit: "", ratio: "1", remove: false, clean: false, tolerance: "43" });
  assert.equal(withDefaults({ method: null, bright: "5", protect: false }).method, "cartoon");
  assert.equal(withDefaults({ bright: "5" }).bright, "5");
  assert.equal(withDefaults({ protect: false }).protect, false);
  assert.deepEqual(withDefaults(undefined), o);
});

test("disabled and pressed states", () => {
  const raw = panelStates(withDefaults({ method: "raw", difficulty: "easy" }), "52");
  assert.equal(raw.strengthOff, true);
  assert.equal(raw.ditherOff, true);
  assert.equal(raw.strengthLabel, "关闭");
  assert.deepEqual(raw.levelPressed, [false, false, false]);
  assert.deepEqual(raw.lookPressed, [false, false, false]);
  assert.deepEqual(raw.sizePressed, [false, true, false]);
  const anime = panelStates(withDefaults({ method: "anime" }), "80");
  assert.deepEqual([anime.strengthOff, anime.ditherOff, anime.strengthLabel], [false, true, "30"]);
  assert.deepEqual(anime.lookPressed, [false, true, false]);
  assert.deepEqual(anime.levelPressed, [false, true, false]);
  const easy = panelStates(withDefaults({ difficulty: "easy" }), "33");
  assert.deepEqual([easy.strengthOff, easy.ditherOff], [false, true]);
  const capped = panelStates(withDefaults({ maxColors: "12" }), "52");
  assert.deepEqual(capped.levelPressed, [false, false, false]);
  assert.deepEqual(capped.lookPressed, [true, false, false]);
});

test("the easy card on raw with a cap", () => {
  const o = pickLevel(withDefaults({ method: "raw", maxColors: "12" }), "easy");
  assert.deepEqual([o.difficulty, o.maxColors, o.method], ["easy", "", "cartoon"]);
  const s = panelStates(o, "52");
  assert.deepEqual(s.levelPressed, [true, false, false]);
  assert.deepEqual(s.lookPressed, [true, false, false]);
});

test("size-card captions", () => {
  const bead = { craft: 0, hasBead: true, size: [14.54, 14.54], w: 52, diameter: 2.6, pitch: 2.8 };
  assert.deepEqual([29, 52, 80].map((S) => sizeCaption(S, bead)), ["8.1 × 8.1 cm", "14.5 × 14.5 cm", "22.4 × 22.4 cm"]);
  assert.equal(sizeCaption(29, { ...bead, craft: 1 }), "29 格宽");
  assert.equal(sizeCaption(80, { ...bead, hasBead: false }), "80 格宽");
});

test("reset keeps background removal", () => {
  const o = resetOptions(withDefaults({ remove: true, bright: "20", method: "photo" }));
  assert.deepEqual(o, { ...withDefaults({}), remove: true });
});
