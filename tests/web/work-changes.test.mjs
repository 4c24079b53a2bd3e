import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { palettes } from "../../web/studio/index.js";
import { resetState, S } from "../../web/src/state.js";
import { on, provideSettings, install, refresh, checkpoint, undo, redo, takeBack } from "../../web/work/changes.js";

palettes.Test = [["A1", "#000000"], ["A2", "#ffffff"], ["A3", "#ff0000"]];
palettes.Other = [["B1", "#000000"], ["B2", "#ffffff"], ["B3", "#ff0000"]];

// What each announcement saw: its name, the payload and the open work at that moment.
const seen = [];
const names = ["grid", "paint", "controls", "figures", "heading", "save", "tray", "page", "ink", "installed", "moving", "moved", "source"];
for (const name of names)
  on(name, (payload) => seen.push({ name, payload, cells: Array.from(S.cells || []), ink: S.ink, counts: S.counts }));
const order = () => seen.map((s) => s.name);
const refreshOrder = ["paint", "controls", "figures", "heading", "save", "tray", "page"];

// A stand-in for the adjust panel's controls.
const panel = { options: { method: "cartoon" }, size: "52", used: [] };
provideSettings({
  settings: () => ({ options: { ...panel.options }, area: S.area, size: panel.size }),
  useSettings: (s) => panel.used.push(s),
});

function start(cells, more = {}) {
  resetState(null);
  Object.assign(S, { brand: "Test", pal: palettes.Test, w: cells.length, h: 1, cells: Int16Array.from(cells), page: "retouch" }, more);
  panel.used.length = 0;
  seen.length = 0;
}

beforeEach(() => start([0, 0, 1]));

test("a refresh recounts before the figures and announces its stages in order", () => {
  S.cells[2] = 2;
  S.cells[1] = -1;
  refresh(false);
  assert.deepEqual(order(), refreshOrder.slice(1), "no repaint without redraw");
  const figures = seen.find((s) => s.name === "figures");
  assert.deepEqual(figures.counts, [[0, 1], [2, 1]]);
  assert.equal(figures.payload.beads, 2);
  assert.deepEqual(seen.find((s) => s.name === "page").payload, { redraw: false, changed: false, page: "retouch" });
  seen.length = 0;
  refresh();
  assert.deepEqual(order(), refreshOrder);
});

test("an edit's refresh clears progress only for a hand-edited work whose last frame matches", () => {
  const cases = [
    ["after an edit", {}, true],
    ["not an edit", { changed: false }, false],
    ["no hand edits", { dirty: false }, false],
    ["frame of another palette", { frameBrand: "Other" }, false],
    ["frame of another width", { frameW: 1, frameCells: [0, 0, 0] }, false],
  ];
  for (const [what, { changed = true, dirty = true, frameBrand = "Test", frameW = 3, frameCells = [0, 0, 0] }, cleared] of cases) {
    start([0, 0, 0], { spec: { diameter: 2.6, pitch: 2.8, plate: 52 }, zoneDone: { "0,0:0": true, "0,0:1": true } });
    S.undo.push({ brand: frameBrand, w: frameW, cells: Int16Array.from(frameCells) });
    S.dirty = dirty;
    S.cells[1] = 1;
    refresh(true, changed);
    assert.deepEqual(Object.keys(S.zoneDone).length, cleared ? 0 : 2, what);
  }
});

test("a conversion's answer over hand edits keeps an undo step and picks the most used ink", () => {
  S.undo.push({ brand: "Test" });
  S.redo.push({ brand: "Test" });
  S.ink = 2;
  const step = { brand: "Test", cells: Int16Array.from([0, 0, 1]) };
  install({ w: 4, h: 1, brand: "Test", cells: [1, 2, 2, -1], craft: 0, dirty: false }, { cause: "conversion", step, applied: "made", emptyInk: 1 });
  assert.deepEqual(order(), ["grid", ...refreshOrder, "ink", "installed"]);
  assert.deepEqual(seen[0].payload, { cause: "conversion", fresh: false, resized: true });
  assert.deepEqual(seen[0].cells, [1, 2, 2, -1], "the grid is in when it is announced");
  assert.ok(seen.slice(1, 8).every((s) => s.ink === 0), "the ink is 0 during the refresh");
  assert.equal(S.ink, 2);
  assert.deepEqual([S.undo.length, S.undo[1], S.redo.length, S.applied], [2, step, 0, "made"]);
  assert.ok(S.cells instanceof Int16Array);
  assert.equal(S.pal, palettes.Test);
});

test("a fresh install empties both histories; a grid without beads takes the fallback ink", () => {
  S.undo.push({});
  S.redo.push({});
  install({ w: 3, h: 1, brand: "Other", cells: [-1, -1, -1], craft: 0 }, { cause: "conversion", fresh: true, clear: true, emptyInk: 2 });
  assert.deepEqual([S.undo.length, S.redo.length, S.ink, S.pal], [0, 0, 2, palettes.Other]);
  assert.deepEqual(seen[0].payload, { cause: "conversion", fresh: true, resized: false });
  assert.deepEqual(S.applied, { options: { method: "cartoon" }, area: S.area, size: "52" }, "the panel's settings");
});

test("undo and redo move frames with the panel's settings and announce around them", () => {
  checkpoint();
  assert.equal(S.dirty, true);
  S.cells[0] = 2;
  panel.options = { method: "photo" };
  panel.size = "80";
  seen.length = 0;
  undo();
  assert.deepEqual(order(), ["moving", "grid", "installed", ...refreshOrder, "moved"]);
  assert.deepEqual(seen[0].cells, [2, 0, 1], "announced before the frame goes in");
  assert.deepEqual(Array.from(S.cells), [0, 0, 1]);
  assert.deepEqual(panel.used, [{ options: { method: "cartoon" }, craft: 0, brand: "Test", size: "52" }]);
  assert.deepEqual([S.undo.length, S.redo.length, S.dirty], [0, 1, false]);
  assert.deepEqual(S.redo[0].options, { method: "photo" });
  assert.equal(S.redo[0].size, "80");
  redo();
  assert.deepEqual(Array.from(S.cells), [2, 0, 1]);
  seen.length = 0;
  redo();
  assert.deepEqual(order(), [], "an empty history does nothing");
});

test("a stroke taken back leaves neither undo nor redo changed", () => {
  S.redo.push({ brand: "Test" }); // a frame an earlier undo left
  const redoBefore = S.redo.slice();
  checkpoint();
  assert.equal(S.redo.length, 0);
  S.cells.fill(2);
  takeBack(redoBefore);
  assert.deepEqual(Array.from(S.cells), [0, 0, 1]);
  assert.deepEqual([S.undo.length, S.redo, S.dirty], [0, redoBefore, false]);
});

test("an unknown announcement is refused", () => {
  assert.throws(() => on("refreshed", () => {}), /unknown announcement refreshed/);
});
