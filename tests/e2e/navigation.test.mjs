import { test } from "node:test";
import assert from "node:assert/strict";
import { call, until, withGrid } from "./grid.mjs";
import { harness } from "./harness.mjs";

const h = harness();
const stage = (page) => page.evaluate(() => document.documentElement.dataset.stage);
const hash = (page) => page.evaluate(() => location.hash);
const historyLength = (page) => page.evaluate(() => history.length);
const waitStage = (page, name) => page.waitForFunction((n) => document.documentElement.dataset.stage === n, name);

test("the step bar records each page in the address; back and forward follow it", async () => {
  const page = await h.open(1280, 800);
  await withGrid(page);
  assert.equal(await stage(page), "home");
  await page.click("#logoHome").catch(() => {}); // hidden on home; nothing happens
  await call(page, "go", "adjust");
  await page.click("#steps [data-go=prep]");
  assert.deepEqual([await stage(page), await hash(page)], ["prep", "#prep"]);
  await page.click("#steps [data-go=make]");
  assert.equal(await stage(page), "make");
  assert.equal(await page.evaluate(async () => (await import("./app.js")).S.step), "make");
  await page.goBack();
  await waitStage(page, "prep");
  await page.goBack();
  await waitStage(page, "adjust");
  await page.goForward();
  await waitStage(page, "prep");
  assert.equal(await hash(page), "#prep");
  await page.click("#logoHome");
  assert.deepEqual([await stage(page), await hash(page)], ["home", "#home"]);
});

test("pressing the step of the page on screen adds no history entry and redoes its entry action", async () => {
  const page = await h.open(1280, 800);
  await withGrid(page);
  await call(page, "go", "prep");
  await page.evaluate(async () => {
    const app = await import("./app.js");
    window.prepRenders = 0;
    app.provide({ renderPrep: () => window.prepRenders++ });
  });
  const before = await historyLength(page);
  await page.click("#steps [data-go=prep]");
  await page.click("#steps [data-go=prep]");
  assert.equal(await historyLength(page), before);
  assert.equal(await page.evaluate(() => window.prepRenders), 2);
});

test("an unknown page name shows home and the address keeps it", async () => {
  const page = await h.open(1280, 800, { hash: "#nowhere" });
  await withGrid(page);
  assert.equal(await stage(page), "home");
  assert.equal(await hash(page), "#nowhere");
  await call(page, "go", "bogus");
  assert.deepEqual([await stage(page), await hash(page)], ["home", "#bogus"]);
});

test("a page named in the address is shown at the first display", async () => {
  const page = await h.open(1280, 800, { hash: "#prep" });
  await withGrid(page);
  assert.equal(await stage(page), "prep");
  assert.equal(await page.getAttribute("#steps [data-go=prep]", "aria-current"), "page");
});

test("without a grid every page is home", async () => {
  const page = await h.open(1280, 800, { hash: "#export" });
  await withGrid(page); // lets the start-up conversion answer first
  await page.evaluate(async () => {
    const app = await import("./app.js");
    app.S.cells = null;
    app.show("export");
  });
  assert.equal(await stage(page), "home");
  assert.equal(await hash(page), "#export");
});

test("the export button refuses an empty grid and otherwise opens the export page", async () => {
  const page = await h.open(1280, 800);
  await withGrid(page, { fill: -1 });
  await call(page, "go", "retouch");
  await page.click("#export");
  assert.equal(await stage(page), "retouch");
  assert.equal(await page.textContent("#toast"), "先画几格再导出");
  await page.evaluate(async () => {
    (await import("./app.js")).S.counts = [[0, 1]];
  });
  await page.click("#export");
  assert.deepEqual([await stage(page), await hash(page)], ["export", "#export"]);
  assert.equal(await page.evaluate(() => document.getElementById("toast").hidden), true, "a change of page hides the notice");
});

test("narrow back: from export to the last working step, from other pages home", async () => {
  const page = await h.open(390, 844);
  await withGrid(page);
  await call(page, "go", "retouch");
  await call(page, "go", "export");
  await page.click("#back");
  assert.equal(await stage(page), "retouch");
  await call(page, "go", "prep");
  await page.click("#back");
  assert.equal(await stage(page), "home");
});

test("history navigation closes an open dialog and goes back a page", async () => {
  const page = await h.open(1280, 800);
  await withGrid(page);
  await call(page, "go", "adjust");
  await call(page, "go", "prep");
  await call(page, "dialog", "标题", "<p>内容</p>");
  await page.goBack();
  await waitStage(page, "adjust");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
});

test("a first start with an empty address converts the sample and shows home", async () => {
  const page = await h.open(1280, 800);
  await until(page, async () => (await import("./app.js")).S.opened);
  const s = await page.evaluate(async () => {
    const { S } = await import("./app.js");
    return { name: S.name, w: S.w, h: S.h, beads: S.counts.reduce((n, [, c]) => n + c, 0), page: S.page, step: S.step };
  });
  assert.deepEqual(s, { name: "草莓兔兔", w: 52, h: 52, beads: 1506, page: "home", step: "adjust" });
  assert.equal(await stage(page), "home");
  assert.equal(await hash(page), "");
  assert.deepEqual(page.errors, []);
});
