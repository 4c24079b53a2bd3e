import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { extract, parseLines, typedCodes, notInTable, badLines } from "../../web/kits/lines.js";

const tables = JSON.parse(readFileSync(new URL("../../data/palettes/tables.json", import.meta.url), "utf8"));
const mard = tables["MARD 221"];
const hexOf = (code) => mard.find(([c]) => c === code)[1];

test("typed codes are upper-cased and split at spaces, commas, the ideographic comma and the enumeration comma", () => {
  assert.deepEqual(typedCodes("  a1，A2、h7 ,b3\tc4\n d5  "), ["A1", "A2", "H7", "B3", "C4", "D5"]);
  assert.deepEqual(typedCodes("   "), []);
});

test("extracting codes from the base table fills their lines in the table's order", () => {
  assert.deepEqual(extract("h7，a1、A2", mard), { lines: `A1 ${hexOf("A1")}\nA2 ${hexOf("A2")}\nH7 ${hexOf("H7")}` });
  assert.deepEqual(extract("a1 A1 a1", mard), { lines: `A1 ${hexOf("A1")}` }, "a code typed thrice is one code");
  const all = extract("", mard).lines.split("\n");
  assert.equal(all.length, 221);
  assert.equal(all[0], `A1 ${hexOf("A1")}`);
  assert.equal(all[220], `M15 ${hexOf("M15")}`);
});

test("extracting refuses codes that are not all in the base table, and an empty table", () => {
  for (const [codes, base] of [["A1 Z9", mard], ["Z9", mard], ["A1,", [["a1", "#000000"]]], ["", []]])
    assert.deepEqual(extract(codes, base), { refused: notInTable }, codes);
  assert.deepEqual(extract("a1", [["a1", "#000000"]]), { lines: "a1 #000000" }, "a carried kit's lower-case code is matched upper-cased");
});

test("colour lines become a kit, upper-cased, in line order", () => {
  const cases = [
    ["one line", "A1 #FAF5CD", [["A1", "#FAF5CD"]]],
    ["lower case", "h7 #a0b1c2", [["H7", "#A0B1C2"]]],
    ["a comma", "A1,#000000\nA2，#FFFFFF", [["A1", "#000000"], ["A2", "#FFFFFF"]]],
    ["runs of blanks and blank lines", "\n\n  A1 \t  #000000  \n\n\nB-2  #111111\n", [["A1", "#000000"], ["B-2", "#111111"]]],
    ["Windows line ends", "A1 #000000\r\nA2 #FFFFFF\r\n", [["A1", "#000000"], ["A2", "#FFFFFF"]]],
    ["a ten-character code", "ABCDEFGHIJ #000000", [["ABCDEFGHIJ", "#000000"]]],
  ];
  for (const [what, text, list] of cases) assert.deepEqual(parseLines(text), { list }, what);
  const lines = (n) => Array.from({ length: n }, (_, i) => `C${i} #000000`).join("\n");
  assert.equal(parseLines(lines(291)).list.length, 291);
});

test("colour lines that break a rule are refused", () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => `C${i} #000000`).join("\n");
  const cases = [
    ["empty", ""],
    ["only blanks", "  \n \n"],
    ["292 lines", lines(292)],
    ["a code twice", "A1 #000000\na1 #FFFFFF"],
    ["three hex digits", "A1 #FFF"],
    ["a third field", "A1 #000000 red"],
    ["a code alone", "A1"],
    ["no hash", "A1 000000"],
    ["an eleven-character code", "ABCDEFGHIJK #000000"],
    ["a code with a dot", "A.1 #000000"],
    ["a blank line of spaces between", "A1 #000000\n   \nA2 #FFFFFF"],
    ["a non-hex digit", "A1 #00000G"],
  ];
  for (const [what, text] of cases) assert.deepEqual(parseLines(text), { refused: badLines }, what);
});
