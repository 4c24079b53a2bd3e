import { test } from "node:test";
import assert from "node:assert/strict";
import { backTarget, boardCount, hashPage, headingText, landing, pages, steps, tipText } from "../../web/src/navrules.js";

test("pages and steps are in their order", () => {
  assert.deepEqual(steps, ["adjust", "retouch", "prep", "make"]);
  assert.deepEqual(pages, ["home", "adjust", "retouch", "prep", "make", "export"]);
});

test("a request lands on home when the name is unknown or there is no grid", () => {
  const cases = [
    ["prep", true, "prep"],
    ["export", true, "export"],
    ["prep", false, "home"],
    ["export", false, "home"],
    ["nowhere", true, "home"],
    ["", true, "home"],
    ["toString", true, "home"],
  ];
  for (const [name, grid, want] of cases) assert.equal(landing(name, grid), want, `${name} ${grid}`);
});

test("the address hash names the page, home when empty", () => {
  assert.equal(hashPage(""), "home");
  assert.equal(hashPage("#"), "home");
  assert.equal(hashPage("#make"), "make");
  assert.equal(hashPage("#bogus"), "bogus");
});

test("back goes from export to the last working step and from elsewhere home", () => {
  assert.equal(backTarget("export", "retouch"), "retouch");
  for (const page of ["prep", "make", "adjust", "retouch"]) assert.equal(backTarget(page, "adjust"), "home");
});

test("the heading's title per page and layout", () => {
  const base = { at: 2, w: 60, h: 30, plate: 29, name: "草莓兔兔", savedNote: "已保存", completed: "3 / 9 种颜色" };
  assert.equal(boardCount(60, 30, 29), 6);
  assert.deepEqual(headingText({ ...base, page: "make", narrow: true, hasGrid: true }), {
    title: "第 3 块，共 6 块",
    status: "3 / 9 种颜色",
  });
  assert.deepEqual(headingText({ ...base, page: "make", narrow: false, hasGrid: true }), { title: "草莓兔兔", status: "已保存" });
  assert.deepEqual(headingText({ ...base, page: "make", narrow: true, hasGrid: false }), { title: "草莓兔兔", status: "已保存" });
  assert.deepEqual(headingText({ ...base, page: "export", narrow: true, hasGrid: true }), { title: "导出", status: "已保存" });
  assert.deepEqual(headingText({ ...base, page: "export", narrow: false, hasGrid: true }), { title: "草莓兔兔", status: "已保存" });
});

test("the tip line", () => {
  assert.equal(tipText("make", false), "实心的是现在要放的，变淡的已经拼好");
  assert.equal(tipText("adjust", true), "左边原图，右边图纸，拖动中线对比");
  assert.equal(tipText("adjust", false), "");
  assert.equal(tipText("retouch", true), "");
});
