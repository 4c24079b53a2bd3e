import { test } from "node:test";
import assert from "node:assert/strict";
import { read, readKind } from "../../web/work/storage.js";

const shelf = new Map();
globalThis.localStorage = { getItem: (k) => (shelf.has(k) ? shelf.get(k) : null) };

test("read answers the stored JSON value, or the fallback when absent, null or unreadable", () => {
  const cases = [
    ["absent", undefined, "fb"],
    ["null", "null", "fb"],
    ["not JSON", "{oops", "fb"],
    ["false", "false", false],
    ["zero", "0", 0],
    ["empty text", '""', ""],
    ["a list", "[1,2]", [1, 2]],
  ];
  for (const [what, text, want] of cases) {
    shelf.clear();
    if (text !== undefined) shelf.set("k", text);
    assert.deepEqual(read("k", "fb"), want, what);
  }
  const saved = globalThis.localStorage;
  globalThis.localStorage = { getItem() { throw new Error("denied"); } };
  assert.equal(read("k", "fb"), "fb", "storage that cannot be read");
  globalThis.localStorage = saved;
});

test("a stored collection of another JSON kind reads as the fallback", () => {
  const cases = [
    ['{"a":1}', [], []],
    ['"text"', [], []],
    ["[1]", [], [1]],
    ["[1]", {}, {}],
    ["null", {}, {}],
    ['{"a":1}', {}, { a: 1 }],
  ];
  for (const [text, fallback, want] of cases) {
    shelf.set("k", text);
    assert.deepEqual(readKind("k", fallback), want, text);
  }
});
