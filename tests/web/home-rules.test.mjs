import { test } from "node:test";
import assert from "node:assert/strict";

// Times are shown in local time: fix the zone before any date is made.
process.env.TZ = "Asia/Shanghai";
const { listWorks, cardsFor, typedName, copyName, whenText } = await import("../../web/home/rules.js");

const isValid = (e) => e.ok !== false;

test("the list holds the open work first, then the valid stored works in stored order, never the open one's entry twice", () => {
  const open = { id: "me", name: "now" };
  const entries = [{ id: "a" }, { id: "me", name: "older" }, null, "text", [1], { id: "bad", ok: false }, { id: "b" }];
  assert.deepEqual(listWorks({ open, openId: "me", entries, isValid }).map((e) => e.name || e.id), ["now", "a", "b"]);
  // The untouched sample is not listed, and its identity still hides nothing else.
  assert.deepEqual(listWorks({ open: null, openId: "me", entries, isValid }).map((e) => e.id), ["a", "b"]);
  assert.deepEqual(listWorks({ open: null, openId: "x", entries: [], isValid }), []);
});

test("up to three works get a card; the sample card follows while there are fewer", () => {
  const works = (n) => Array.from({ length: n }, (_, i) => ({ id: String(i) }));
  for (const [n, cards, sample] of [[0, 0, true], [2, 2, true], [3, 3, false], [5, 3, false]]) {
    const plan = cardsFor(works(n));
    assert.equal(plan.works.length, cards, `${n} works`);
    assert.equal(plan.sample, sample, `${n} works`);
  }
  assert.deepEqual(cardsFor(works(5)).works.map((w) => w.id), ["0", "1", "2"]);
});

test("a typed name is trimmed and at most 40 characters; a blank field keeps the current name", () => {
  const forty = "名".repeat(40);
  const cases = [
    ["  新名字 ", "新名字"],
    ["", "旧名"],
    ["    ", "旧名"],
    ["\u3000\t", "旧名"],
    [forty + "多出来", forty],
    // Counted in characters: a pair of UTF-16 units is one character and never cut in half.
    ["a".repeat(39) + "😀😀", "a".repeat(39) + "😀"],
  ];
  for (const [text, name] of cases) assert.equal(typedName(text, "旧名"), name, JSON.stringify(text));
});

test("a copy under the current name is named with its first 36 characters and ' 副本'; a typed name is kept", () => {
  const forty = "一二三四五六七八九十".repeat(4);
  assert.equal(copyName(forty, forty), forty.slice(0, 36) + " 副本");
  assert.equal(Array.from(copyName(forty, forty)).length, 39);
  assert.equal(copyName("草莓兔兔", "草莓兔兔"), "草莓兔兔 副本");
  assert.equal(copyName("试改版", "草莓兔兔"), "试改版");
  const emoji = "😀".repeat(40);
  assert.equal(copyName(emoji, emoji), "😀".repeat(36) + " 副本");
});

test("a work's time reads month/day with a two-digit hour and minute; no usable time is the moment 0", () => {
  const cases = [
    [new Date(2024, 11, 20, 9, 5).getTime(), "12/20 09:05"],
    [new Date(2025, 0, 3, 23, 59).getTime(), "1/3 23:59"],
    [undefined, "1/1 08:00"],
    ["1700000000000", "1/1 08:00"],
    [1e20, "1/1 08:00"],
    [NaN, "1/1 08:00"],
  ];
  for (const [time, text] of cases) assert.equal(whenText(time), text, String(time));
});
