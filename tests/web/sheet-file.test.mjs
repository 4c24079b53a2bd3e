import { test } from "node:test";
import assert from "node:assert/strict";
import { sheetOf, sheetWork, readSheet, notSheet } from "../../web/sheet/format.js";
import { recordKeys } from "../../web/work/record.js";

const beads = [["A1", "#000000"], ["A2", "#FFFFFF"], ["A3", "#FF0000"]];
const tablesNow = () => ({ Beads: beads, "DMC Threads": [["310", "#000000"]] });
const makeId = () => "fresh";

/** A sheet file of a 2 × 2 work on the bead table; more replaces fields. */
const file = (more = {}) => ({ id: "w1", stage: "prep", at: 1, edited: false, zoneDone: {}, w: 2, h: 2, name: "兔", brand: "Beads", craft: 0, cells: [0, 1, 2, -1], format: "tovel-sheet", ...more });

test("a sheet file has the record's keys in order, the typed name, no picture or sample, then the tag and the kit", () => {
  const record = Object.fromEntries(recordKeys.map((k) => [k, `v-${k}`]));
  Object.assign(record, { brand: "自定 Mine", name: "old", imageId: "7-0.5", sample: 2 });
  const kit = [["A1", "#abcdef"]];
  const sheet = sheetOf(record, "typed", kit);
  assert.deepEqual(Object.keys(sheet), [...recordKeys, "format", "kit"]);
  assert.deepEqual([sheet.name, sheet.imageId, sheet.sample, sheet.format, sheet.kit], ["typed", "", false, "tovel-sheet", kit]);
  assert.equal(record.name, "old", "the record itself is unchanged");
  const plain = sheetOf({ ...record, brand: "MARD 221" }, "typed", beads);
  assert.deepEqual(Object.keys(plain), [...recordKeys, "format"]);
  assert.ok(!JSON.stringify(plain).includes("\n"), "no indentation");
});

test("a file opens as a new hand-edited work with only its trusted fields", () => {
  const work = sheetWork(file({ spec: { diameter: 5, pitch: 5, plate: 29 }, finished: [1, "2", 2.5, 0], zoneDone: { "1,0:2": true }, options: { method: "photo" }, area: [0.5, 0.5, 0.5, 0.5], imageId: "x", sample: 2, time: 5, extra: 1 }), tablesNow(), makeId);
  assert.deepEqual(work, {
    id: "fresh", name: "兔", brand: "Beads", craft: 0, w: 2, h: 2, cells: [0, 1, 2, -1], edited: true, stage: "prep",
    spec: { diameter: 5, pitch: 5, plate: 29 }, zoneDone: { "1,0:2": true }, finished: [1, 0],
  });
});

test("the reader's field rules", () => {
  const long = "长".repeat(60);
  const cases = [
    // [what, fields of the file, the field read, what it reads as]
    ["an unknown stage", { stage: "export" }, "stage", "retouch"],
    ["no stage", { stage: undefined }, "stage", "retouch"],
    ["the make stage", { stage: "make" }, "stage", "make"],
    ["no specification", { spec: undefined }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["a specification of null", { spec: null }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["plate 52.5", { spec: { diameter: 2.6, pitch: 2.8, plate: 52.5 } }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["pitch 0.5", { spec: { diameter: 2.6, pitch: 0.5, plate: 29 } }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["the lower bounds", { spec: { diameter: 1, pitch: 1, plate: 10 } }, "spec", { diameter: 1, pitch: 1, plate: 10 }],
    ["the upper bounds", { spec: { diameter: 10, pitch: 12, plate: 160 } }, "spec", { diameter: 10, pitch: 12, plate: 160 }],
    ["plate 161", { spec: { diameter: 10, pitch: 12, plate: 161 } }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["a diameter as text", { spec: { diameter: "2.6", pitch: 2.8, plate: 52 } }, "spec", { diameter: 2.6, pitch: 2.8, plate: 52 }],
    ["zone marks of the right form only", { zoneDone: { "1,0:17": true, "1,0:18": 1, "a,b:c": true, " 1,0:3": true, "1,0:3x": true, "12,30:4": true } }, "zoneDone", { "1,0:17": true, "12,30:4": true }],
    ["zone marks that are a list", { zoneDone: [true] }, "zoneDone", {}],
    ["finished not a list", { finished: { 0: 1 } }, "finished", []],
    ["craft as text", { craft: "2" }, "craft", 2],
    ["craft 3", { craft: 3 }, "craft", 3],
    ["no name", { name: undefined }, "name", "我的图纸"],
    ["an empty name", { name: "" }, "name", "我的图纸"],
    ["a number as name", { name: 42 }, "name", "42"],
    ["a 60-character name", { name: long }, "name", "长".repeat(40)],
    ["a name cut between code points, never inside a pair", { name: "a".repeat(39) + "😀😀" }, "name", "a".repeat(39) + "😀"],
    ["markup in the name stays text", { name: "<img src=x onerror=alert(1)>" }, "name", "<img src=x onerror=alert(1)>"],
  ];
  for (const [what, more, key, want] of cases) assert.deepEqual(sheetWork(file(more), tablesNow(), makeId)[key], want, what);
});

test("a file that is no work for these tables opens nothing", () => {
  const cases = [
    ["no object", []],
    ["a craft of 4", file({ craft: 4 })],
    ["a craft of the text length", file({ craft: "length" })],
    ["a craft of the text 02", file({ craft: "02" })],
    ["no craft", file({ craft: undefined })],
    ["a craft of 1.0e0 text", file({ craft: "1e0" })],
    ["an unknown key", file({ brand: "Nope" })],
    ["a prototype key", file({ brand: "__proto__" })],
    ["a cell at the palette's length", file({ cells: [0, 1, 3, -1] })],
    ["a cell as text", file({ cells: [0, 1, "2", -1] })],
    ["too few cells", file({ cells: [0, 1, 2] })],
    ["a width of 501", file({ w: 501, h: 1, cells: new Array(501).fill(0) })],
  ];
  for (const [what, f] of cases) assert.equal(sheetWork(f, tablesNow(), makeId), null, what);
});

/** A reading of text with a kit store over `stored`; `full` makes its writes fail. */
function read(text, { stored = {}, full = false, tables = tablesNow() } = {}) {
  const kits = { value: structuredClone(stored), read: () => structuredClone(kits.value), write: (v) => (full ? false : ((kits.value = structuredClone(v)), true)) };
  const seen = { opened: null, refused: null };
  const outcome = readSheet(text, { tables, kits, makeId, open: (w) => (seen.opened = w), refuse: (t) => (seen.refused = t) });
  return { outcome, ...seen, stored: kits.value, tables };
}

const kit = [["K1", "#abcdef"], ["K2", "#000000"], ["K3", "#123456", "extra"]];
const onKit = (more = {}) => JSON.stringify(file({ brand: "自定 Mine", cells: [0, 1, 2, -1], kit, ...more }));

test("a file's kit is kept exactly as carried on a device without it, and the work opens on it", () => {
  const r = read(onKit(), { stored: { "自定 Other": [["X1", "#000000"]] } });
  assert.equal(r.outcome, "opened");
  assert.equal(r.opened.brand, "自定 Mine");
  assert.deepEqual(Object.keys(r.stored), ["自定 Other", "自定 Mine"]);
  assert.deepEqual(r.stored["自定 Mine"], kit);
  assert.deepEqual(r.tables["自定 Mine"], kit);
});

test("a device that has a kit of that key uses its own, and refuses cells beyond it", () => {
  const mine = [["L1", "#ffffff"], ["L2", "#ff0000"], ["L3", "#00ff00"]];
  const local = () => ({ ...tablesNow(), "自定 Mine": mine });
  const r = read(onKit(), { stored: { "自定 Mine": mine }, tables: local() });
  assert.equal(r.outcome, "opened");
  assert.deepEqual(r.tables["自定 Mine"], mine);
  assert.deepEqual(r.stored, { "自定 Mine": mine });
  const short = read(onKit(), { stored: { "自定 Mine": mine.slice(0, 2) }, tables: { ...tablesNow(), "自定 Mine": mine.slice(0, 2) } });
  assert.deepEqual([short.outcome, short.refused], ["refused", notSheet]);
  assert.deepEqual(short.stored, { "自定 Mine": mine.slice(0, 2) });
});

test("a stored kit that did not load is never overwritten by a file's kit", () => {
  const broken = [["bad code", "#000000"]];
  const r = read(onKit(), { stored: { "自定 Mine": broken } });
  assert.deepEqual([r.outcome, r.refused], ["refused", notSheet]);
  assert.deepEqual(r.stored, { "自定 Mine": broken });
  assert.ok(!("自定 Mine" in r.tables));
});

test("a kit kept by a file stays kept when the file then fails", () => {
  const r = read(onKit({ craft: 9 }));
  assert.deepEqual([r.outcome, r.refused], ["refused", notSheet]);
  assert.deepEqual(r.stored, { "自定 Mine": kit });
  assert.deepEqual(r.tables["自定 Mine"], kit);
});

test("a full storage stops the reading quietly and changes nothing", () => {
  const r = read(onKit(), { full: true, stored: { "自定 Other": [["X1", "#000000"]] } });
  assert.deepEqual([r.outcome, r.opened, r.refused], ["stopped", null, null]);
  assert.deepEqual(r.stored, { "自定 Other": [["X1", "#000000"]] });
  assert.ok(!("自定 Mine" in r.tables));
});

test("kits that are not kept: a malformed one, one on a key that is no kit's, one on a built-in table", () => {
  const cases = [
    ["a bad colour", onKit({ kit: [["K1", "#abc"]] })],
    ["a bad key", JSON.stringify(file({ brand: "自定 Mine!", kit }))],
    ["a built-in key", JSON.stringify(file({ brand: "Beads", kit }))],
    ["no kit", onKit({ kit: undefined })],
  ];
  for (const [what, text] of cases) {
    const r = read(text, { stored: { "自定 Other": [] } });
    assert.deepEqual(r.stored, { "自定 Other": [] }, what);
    assert.deepEqual(Object.keys(r.tables), Object.keys(tablesNow()), what);
  }
  assert.equal(read(JSON.stringify(file({ brand: "Beads", kit }))).outcome, "opened", "a built-in work ignores a kit");
});

test("texts that are no sheet file give the one notice", () => {
  for (const text of ["", "not json", "{", "null", "42", '"text"', "[]", "\uFEFF{}", JSON.stringify({ format: "tovel-sheet" })]) {
    const r = read(text);
    assert.deepEqual([r.outcome, r.refused, r.opened], ["refused", notSheet, null], JSON.stringify(text));
  }
  assert.equal(read(JSON.stringify(file({ format: undefined }))).outcome, "opened", "a file without the tag is read all the same");
});
