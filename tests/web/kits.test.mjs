import { test } from "node:test";
import assert from "node:assert/strict";
import { kitName, kitValid, loadable, taken, keepKit, withKit } from "../../web/kits/rules.js";

test("kitName takes the prefix and a name of 1 to 24 allowed characters", () => {
  const cases = [
    ["自定 A", true],
    ["自定 我的套装", true],
    ["自定 Perler Mini Set", true],
    ["自定 a_b-c 9", true],
    ["自定 " + "x".repeat(24), true],
    ["自定 " + "x".repeat(25), false],
    ["自定 " + "龥".repeat(24), true],
    ["自定 ", false],
    ["自定 Hi!", false],
    ["自定 MARD · 2", false],
    ["自定 tab\there", false],
    ["自定 é", false],
    ["自定 〇", false],
    ["自定A", false],
    ["自定  A", true],
    ["MARD 221", false],
    [" 自定 A", false],
    ["自定 A\n", false],
    [null, false],
    [["自定 A"], false],
  ];
  for (const [key, want] of cases) assert.equal(kitName(key), want, JSON.stringify(key));
});

test("kitValid takes 1 to 291 swatches of a code and a colour, carrying further elements", () => {
  const many = (n) => Array.from({ length: n }, (_, i) => [`C${i}`, "#A0b1C2"]);
  const cases = [
    ["one swatch", [["A1", "#FFFFFF"]], true],
    ["lower-case hex digits", [["A1", "#ffffff"]], true],
    ["a third element carried", [["A1", "#FFFFFF", "red"]], true],
    ["codes twice (not checked)", [["A1", "#FFFFFF"], ["A1", "#000000"]], true],
    ["291 swatches", many(291), true],
    ["292 swatches", many(292), false],
    ["none", [], false],
    ["not a list", { 0: ["A1", "#FFFFFF"], length: 1 }, false],
    ["a swatch that is no list", ["A1 #FFFFFF"], false],
    ["a lower-case code", [["a1", "#FFFFFF"]], false],
    ["an 11-character code", [["ABCDEFGHIJK", "#FFFFFF"]], false],
    ["an empty code", [["", "#FFFFFF"]], false],
    ["a numeric code", [[1, "#FFFFFF"]], false],
    ["three hex digits", [["A1", "#FFF"]], false],
    ["no hash", [["A1", "FFFFFF"]], false],
    ["a seventh digit", [["A1", "#FFFFFF0"]], false],
    ["a colour missing", [["A1"]], false],
    ["one bad among good", [...many(5), ["A1", "#GGGGGG"]], false],
  ];
  for (const [what, value, want] of cases) assert.equal(kitValid(value), want, what);
});

test("start-up loads the stored kits that pass the rules, in stored order, skipping the rest", () => {
  const stored = {
    "自定 B": [["B1", "#000000"]],
    "自定 bad!": [["X1", "#000000"]],
    "自定 Empty": [],
    "自定 A": [["A1", "#ffffff"], ["A2", "#FF0000"]],
    "MARD 221": [["A1", "#000000"]],
    "自定 Built": [["Q1", "#123456"]],
  };
  const tables = { "MARD 221": [["A1", "#FAF5CD"]], "自定 Built": [["Q1", "#654321"]] };
  assert.deepEqual(loadable(stored, tables).map(([key]) => key), ["自定 B", "自定 A"]);
  for (const odd of [null, [], "自定 A", 7]) assert.deepEqual(loadable(odd, tables), [], JSON.stringify(odd));
});

test("a key is taken by a table or by a stored kit, even one that did not load", () => {
  const tables = { "MARD 221": [], "自定 Loaded": [] };
  const stored = { "自定 Loaded": [["A1", "#000000"]], "自定 Skipped": "broken" };
  for (const [key, want] of [["MARD 221", true], ["自定 Loaded", true], ["自定 Skipped", true], ["自定 New", false], ["constructor", false], ["__proto__", false]])
    assert.equal(taken(key, tables, stored), want, key);
  assert.equal(taken("自定 Skipped", tables, ["自定 Skipped"]), false, "stored kits of the wrong kind hold nothing");
});

/** A kit store over one stored value; `full` makes every write fail. */
function store(value, full = false) {
  const s = { value, writes: 0, read: () => structuredClone(s.value), write: (v) => (s.writes++, full ? false : ((s.value = structuredClone(v)), true)) };
  return s;
}

test("keeping a kit rewrites the stored kits whole with it last, then adds it to the tables", () => {
  const kits = store(JSON.parse('{"自定 Old":[["A1","#000000"]],"__proto__":{"x":1},"junk":5}'));
  const tables = { "MARD 221": [] };
  assert.equal(keepKit("自定 New", [["B1", "#ffffff"]], tables, kits), true);
  assert.deepEqual(Object.keys(kits.value), ["自定 Old", "__proto__", "junk", "自定 New"]);
  assert.deepEqual(kits.value["自定 New"], [["B1", "#ffffff"]]);
  assert.deepEqual(Object.keys(tables), ["MARD 221", "自定 New"]);
});

test("stored kits that are no object read as none, so a new kit is not lost", () => {
  for (const odd of [[["自定 A", []]], "text", 3, null]) {
    const out = withKit(odd, "自定 New", [["B1", "#FFFFFF"]]);
    assert.deepEqual(out, { "自定 New": [["B1", "#FFFFFF"]] }, JSON.stringify(odd));
  }
});

test("a kit whose write fails is neither stored nor added", () => {
  const kits = store({ "自定 Old": [["A1", "#000000"]] }, true);
  const tables = { "MARD 221": [] };
  assert.equal(keepKit("自定 New", [["B1", "#FFFFFF"]], tables, kits), false);
  assert.equal(kits.writes, 1);
  assert.deepEqual(kits.value, { "自定 Old": [["A1", "#000000"]] });
  assert.deepEqual(Object.keys(tables), ["MARD 221"]);
});
