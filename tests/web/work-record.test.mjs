import { test } from "node:test";
import assert from "node:assert/strict";
import { recordOf, valid, openFields, withIds, draftEntry, startPick, journalWins, earlierSample, refersTo } from "../../web/work/record.js";

const tables = { Beads: [["A1", "#000000"], ["A2", "#ffffff"], ["A3", "#ff0000"]], "DMC Threads": [["310", "#000000"]] };
const fixedId = () => "new-id";

/** A valid 2 × 2 record on the bead table; more replaces fields. */
const record = (more = {}) => ({ id: "w1", w: 2, h: 2, brand: "Beads", craft: 0, cells: [0, 1, 2, -1], ...more });

test("a record has its 18 keys in order, the cells as a plain list and copies of the open work's collections", () => {
  const state = {
    wid: "abc", step: "prep", at: 1, dirty: true, zoneDone: { "0,0:1": true }, w: 2, h: 1, name: "兔", brand: "Beads",
    craft: 0, cells: Int16Array.from([1, -1]), spec: { diameter: 2.6, pitch: 2.8, plate: 52, extra: 1 },
    finished: new Set([2]), imageId: "7-0.5", area: [0, 0, 1, 1], source: {}, src: null,
  };
  const r = recordOf(state, { method: "cartoon" }, 1234);
  assert.deepEqual(Object.keys(r), ["id", "stage", "at", "edited", "zoneDone", "w", "h", "name", "brand", "craft", "cells", "spec",
    "finished", "imageId", "area", "options", "sample", "time"]);
  assert.ok(Array.isArray(r.cells));
  assert.deepEqual(JSON.parse(JSON.stringify(r.cells)), [1, -1]);
  assert.deepEqual(r.spec, { diameter: 2.6, pitch: 2.8, plate: 52 });
  assert.deepEqual(r.finished, [2]);
  assert.equal(r.sample, 2, "a source without a file name is the sample");
  assert.equal(r.time, 1234);
  r.zoneDone.x = true;
  r.area[0] = 0.5;
  assert.deepEqual(state.zoneDone, { "0,0:1": true });
  assert.deepEqual(state.area, [0, 0, 1, 1]);
  assert.equal(recordOf({ ...state, src: "photo" }, {}, 0).sample, false);
  assert.equal(recordOf({ ...state, source: null }, {}, 0).sample, false);
});

test("valid checks the palette key, the sizes and every cell", () => {
  const cases = [
    ["a good record", record(), true],
    ["an empty grid", record({ cells: [-1, -1, -1, -1] }), true],
    ["no record", null, false],
    ["a list", [record()], false],
    ["an unknown key", record({ brand: "Nope" }), false],
    ["an inherited key", record({ brand: "constructor" }), false],
    ["a key that is no text", record({ brand: 1 }), false],
    ["cells not a list", record({ cells: "0,1,2,-1" }), false],
    ["a width as text", record({ w: "2" }), false],
    ["a fractional height", record({ h: 2.5, cells: [0, 0, 0, 0, 0] }), false],
    ["width 0", record({ w: 0, cells: [] }), false],
    ["width 501", record({ w: 501, h: 1, cells: new Array(501).fill(0) }), false],
    ["one cell too many", record({ cells: [0, 1, 2, -1, 0] }), false],
    ["one cell too few", record({ cells: [0, 1, 2] }), false],
    ["an index equal to the palette's length", record({ cells: [0, 1, 3, -1] }), false],
    ["an index below −1", record({ cells: [0, 1, -2, -1] }), false],
    ["a fractional index", record({ cells: [0, 1, 0.5, -1] }), false],
    ["an index as text", record({ cells: [0, "1", 2, -1] }), false],
  ];
  for (const [what, r, want] of cases) assert.equal(valid(r, tables), want, what);
});

test("a record with only the required fields opens with the defaults", () => {
  const f = openFields({ w: 2, h: 2, brand: "Beads", cells: [0, 1, 2, -1] }, fixedId);
  assert.deepEqual(
    { ...f, finished: [...f.finished] },
    {
      wid: "new-id", step: "adjust", at: 0, dirty: true, zoneDone: {}, w: 2, h: 2, name: "我的图纸", brand: "Beads", craft: 0,
      cells: [0, 1, 2, -1], spec: { diameter: 2.6, pitch: 2.8, plate: 29 }, finished: [], imageId: "", area: [0, 0, 1, 1],
      options: {}, sample: false,
    },
  );
});

test("restore's fields: odd or out-of-range values take the defaults", () => {
  const defaults52 = { diameter: 2.6, pitch: 2.8, plate: 52 };
  const cases = [
    ["a plate as text", { spec: { diameter: 2.6, pitch: 2.8, plate: "52" } }, "spec", defaults52],
    ["a zero diameter", { spec: { diameter: 0, pitch: 2.8, plate: 52 } }, "spec", defaults52],
    ["a fractional plate", { spec: { diameter: 2.6, pitch: 2.8, plate: 29.5 } }, "spec", defaults52],
    ["a spec that is a number", { spec: 7 }, "spec", defaults52],
    ["a good spec", { spec: { diameter: 5, pitch: 5, plate: 20 } }, "spec", { diameter: 5, pitch: 5, plate: 20 }],
    ["finished not a list", { finished: 3 }, "finished", []],
    ["finished with odd entries", { finished: [1, "2", 2.5, null, 0] }, "finished", [1, 0]],
    ["marks not exactly true or under odd keys", { zoneDone: { "1,0:17": true, "1,0:18": 1, "a,b:c": true, " 1,0:2": true } }, "zoneDone", { "1,0:17": true }],
    ["marks as a list", { zoneDone: [true] }, "zoneDone", {}],
    ["an unknown stage", { stage: "sleep" }, "step", "adjust"],
    ["a known stage", { stage: "make" }, "step", "make"],
    ["edited as text", { edited: "no" }, "dirty", true],
    ["edited false", { edited: false }, "dirty", false],
    ["a board past the last", { at: 1 }, "at", 0],
    ["a negative board", { at: -1 }, "at", 0],
    ["the board after the last of three, held to the last", { at: 3, spec: { diameter: 1, pitch: 1, plate: 10 }, w: 25, h: 1, cells: new Array(25).fill(0) }, "at", 2],
    ["the last of three boards", { at: 2, spec: { diameter: 1, pitch: 1, plate: 10 }, w: 25, h: 1, cells: new Array(25).fill(0) }, "at", 2],
    ["a name that is an object", { name: { x: 1 } }, "name", "我的图纸"],
    ["a name that is a number", { name: 42 }, "name", "42"],
    ["a long name", { name: "a".repeat(60) }, "name", "a".repeat(40)],
    ["a long name of surrogate pairs", { name: "😀".repeat(41) }, "name", "😀".repeat(40)],
    ["a craft as text", { brand: "DMC Threads", cells: [0, 0, 0, 0], craft: "2" }, "craft", 2],
    ["no craft on a thread table", { brand: "DMC Threads", cells: [0, 0, 0, 0], craft: undefined }, "craft", 1],
    ["bricks on a bead table", { craft: 3 }, "craft", 0],
    ["craft 4", { craft: 4 }, "craft", 0],
    ["a crop of three numbers", { area: [0, 0, 1] }, "area", [0, 0, 1, 1]],
    ["a crop beyond the picture", { area: [0.5, 0, 0.6, 1] }, "area", [0, 0, 1, 1]],
    ["a crop with text", { area: ["0", 0, 1, 1] }, "area", [0, 0, 1, 1]],
    ["a good crop", { area: [0.25, 0.5, 0.5, 0.5] }, "area", [0.25, 0.5, 0.5, 0.5]],
    ["a picture id that is a number", { imageId: 5 }, "imageId", ""],
    ["an identity that is a number", { id: 5 }, "wid", "new-id"],
    ["sample true is no source", { sample: true }, "sample", false],
    ["sample 2 is the sample", { sample: 2 }, "sample", true],
  ];
  for (const [what, more, field, want] of cases) {
    const f = openFields(record(more), fixedId);
    const got = f[field] instanceof Set ? [...f[field]] : f[field];
    assert.deepEqual(got, want, what);
  }
});

test("stored options keep the values of their control's kind; the rest falls to the page defaults", () => {
  const f = openFields(record({
    options: { method: "photo", strength: 55, protect: "yes", dither: "bogus", limit: ["A1"], maxColors: "", bright: "abc", remove: true, ratio: "1.1", extra: 1 },
  }), fixedId);
  assert.deepEqual(f.options, { method: "photo", strength: "55", maxColors: "", ratio: "1.1", remove: true });
  assert.deepEqual(openFields(record({ options: "cartoon" }), fixedId).options, {});
});

test("the identity repair gives new identities only to entries without one, in order", () => {
  let n = 0;
  const makeId = () => `n${++n}`;
  assert.equal(withIds([{ id: "a" }, { id: "b" }], makeId), null);
  const fixed = withIds([{ id: "a" }, { name: "x" }, 7, { id: "", name: "y" }], makeId);
  assert.deepEqual(fixed, [{ id: "a" }, { name: "x", id: "n1" }, 7, { id: "n2", name: "y" }]);
});

test("the earlier draft is filed under a new identity and opened as that same entry", () => {
  const draft = { w: 2, h: 2, brand: "Beads", cells: [0, 0, 1, 1], sample: true, edited: true, time: 5 };
  const entry = draftEntry(draft, fixedId);
  assert.equal(entry.id, "new-id");
  assert.equal(Object.keys(entry)[0], "id");
  // A later start with an invalid working copy opens the filed entry, not a second copy of the draft.
  for (const saved of [null, { w: 1 }, record({ brand: "Gone" })]) {
    const pick = startPick({ saved, draft, library: [{ id: "other", ...draft, cells: [1, 1, 1, 1] }, entry], palettes: tables });
    assert.equal(pick.record, entry);
  }
  // A library that never got the draft opens the draft itself.
  assert.equal(startPick({ saved: null, draft, library: [], palettes: tables }).record, draft);
  // A draft with an identity of its own still finds its filed entry.
  const own = { ...draft, id: "old" };
  assert.equal(startPick({ saved: null, draft: own, library: [draftEntry(own, fixedId)], palettes: tables }).record.id, "new-id");
});

test("start-up opens the working copy, the draft or the sample", () => {
  const good = record();
  const draft = record({ id: undefined, cells: [1, 1, 1, 1] });
  const cases = [
    ["a valid working copy", good, draft, good],
    ["an invalid working copy falls back to the draft", record({ w: 3 }), draft, draft],
    ["nothing valid converts the sample", record({ w: 3 }), { w: 2 }, "sample"],
    ["an untouched earlier sample gives way", record({ sample: true, edited: false }), draft, "sample"],
    ["an earlier sample without the edit flag counts as edited", record({ sample: true }), draft, "working"],
    ["an earlier sample with progress", record({ sample: true, edited: false, zoneDone: { "0,0:1": true } }), draft, "working"],
    ["an earlier sample done on every board", record({ sample: true, edited: false, finished: [2] }), draft, "working"],
    ["an untouched current sample is restored", record({ sample: 2, edited: false }), draft, "working"],
  ];
  for (const [what, saved, old, want] of cases) {
    const pick = startPick({ saved, draft: old, library: [], palettes: tables });
    if (want === "sample") assert.deepEqual(pick, { sample: true }, what);
    else assert.equal(pick.record, want === "working" ? saved : want, what);
  }
  assert.equal(earlierSample(null), false);
});

test("the journal copy wins only when valid and newer, or when the working copy is not valid", () => {
  const cases = [
    ["newer", record({ time: 2 }), record({ time: 1 }), true],
    ["equal", record({ time: 1 }), record({ time: 1 }), false],
    ["older", record({ time: 1 }), record({ time: 2 }), false],
    ["an invalid journal", record({ time: 2, w: 3 }), record({ time: 1 }), false],
    ["no journal", undefined, record({ time: 1 }), false],
    ["an invalid working copy", record({ time: 0 }), null, true],
  ];
  for (const [what, journal, working, want] of cases) assert.equal(journalWins(journal, working, tables), want, what);
});

test("a picture is referenced by the working copy or any library entry", () => {
  assert.equal(refersTo("p", { imageId: "p" }, []), true);
  assert.equal(refersTo("p", null, [null, { imageId: "q" }, { imageId: "p" }]), true);
  assert.equal(refersTo("p", "p", [{ imageId: "q" }]), false);
});
