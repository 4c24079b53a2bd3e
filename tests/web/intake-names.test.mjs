import { test } from "node:test";
import assert from "node:assert/strict";
import { isSheet, pictureName, pictureId } from "../../web/intake/names.js";
import { letterWidth, letterHint } from "../../web/intake/letters.js";

test("a picture's file name gives its work's name", () => {
  const cases = [
    ["holiday.photo.jpg", "holiday.photo"],
    [".jpg", "我的图纸"],
    ["", "我的图纸"],
    ["noext", "noext"],
    ["x.", "x"],
    ["a".repeat(40) + ".png", "a".repeat(32)],
    // 31 letters and an emoji are 32 characters: the pair is kept whole, the letter after it goes.
    ["a".repeat(31) + "😀b.png", "a".repeat(31) + "😀"],
    ["<b>猫</b>.png", "<b>猫</b>"],
  ];
  for (const [file, name] of cases) assert.equal(pictureName(file), name, file);
});

test("sheet files are told apart from pictures by type or name", () => {
  const cases = [
    [{ type: "application/json", name: "x.png" }, true],
    [{ type: "", name: "Work.JSON" }, true],
    [{ type: "text/json", name: "" }, true],
    [{ type: "image/png", name: "x.json.png" }, false],
    [{ type: "text/plain", name: "json" }, false],
    [{ type: "image/jpeg", name: "cat.jpg" }, false],
  ];
  for (const [file, sheet] of cases) assert.equal(isSheet(file), sheet, JSON.stringify(file));
});

test("a picture id is the time, a hyphen and the random fraction", () => {
  assert.equal(pictureId(1734680000123, 0.25), "1734680000123-0.25");
  assert.match(pictureId(), /^\d+-0\.\d+$|^\d+-0$/);
});

test("lettering width: 6, then 18 per wide character and 11 per other, within 29 to 500", () => {
  const cases = [
    ["Hi", 29],
    ["你好", 42],
    ["你".repeat(20), 366],
    ["", 29],
    ["A你B", 46],
    // A character beyond the basic plane is one character, wide by its first code unit.
    ["😀😀", 42],
    ["é".repeat(3), 39],
    ["你".repeat(28), 500],
  ];
  for (const [text, width] of cases) assert.equal(letterWidth(text), width, text);
  assert.equal(letterHint("你好"), "会按每个字约 18 格来做，宽 42 格，之后还能改大小。");
  assert.equal(letterHint(""), "");
});
