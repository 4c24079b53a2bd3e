// The assembly guide on the real page: dark outlines first, marking colours across two boards and a
// reload that keeps the marks and the board, the map and a tap on a bead, the narrow header's line, and
// the finished work's way to the export page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { until } from "./grid.mjs";
import { openStored, storedWork, twoBoardCells, inPage, storedValue, A1, B3, C6, F5, H7 } from "./stored-work.mjs";

const h = harness();
const text = (page, id) => page.locator("#" + id).textContent();
const guide = (page) => inPage(page, (app) => ({ at: app.S.at, hue: app.S.hue, zoneDone: app.S.zoneDone }));

test("colours marked on two boards survive a reload with the board being assembled; no undo step is taken", async () => {
  const page = await openStored(h, "#make", { record: storedWork({ stage: "make", edited: false }) });
  // The black frame (204 of 2704 beads) comes before the larger light colours.
  assert.equal(await text(page, "hueCode"), "H7");
  assert.equal(await text(page, "hueNote"), "在这块板上放 204 颗");
  assert.deepEqual(await page.locator("#hueList .hue b").allTextContents(), ["H7", "A1", "F5"]);
  await page.click("#markHue");
  assert.deepEqual(await guide(page), { at: 0, hue: A1, zoneDone: { "0,0:189": true } });
  assert.equal(await text(page, "makeLine"), "总进度 204 / 5408 颗");
  assert.equal(await page.locator("#hueList .hue.faded b").textContent(), "H7");
  // The right half of the map is board 2.
  const map = await page.locator("#makeMap").boundingBox();
  await page.mouse.click(map.x + map.width * 0.75, map.y + map.height / 2);
  assert.deepEqual(await guide(page), { at: 1, hue: H7, zoneDone: { "0,0:189": true } });
  assert.equal(await text(page, "hueTitle"), "第 2 块板的颜色");
  await page.click("#markHue");
  await page.click("#markHue");
  assert.deepEqual(await guide(page), { at: 1, hue: C6, zoneDone: { "0,0:189": true, "1,0:189": true, "1,0:28": true } });
  // Un-marking keeps the colour current.
  await page.click('#hueList .hue[data-id="28"]');
  assert.equal(await text(page, "markHue"), "还没拼好");
  await page.click("#markHue");
  assert.deepEqual(await guide(page), { at: 1, hue: B3, zoneDone: { "0,0:189": true, "1,0:189": true } });
  const history = await inPage(page, (app) => [app.S.undo.length, app.S.dirty]);
  assert.deepEqual(history, [0, false]);
  const saved = await storedValue(page, "tovel-working");
  assert.deepEqual([saved.at, saved.zoneDone, saved.edited], [1, { "0,0:189": true, "1,0:189": true }, false]);

  await page.reload();
  await until(page, async () => (await import("./app.js")).S.opened);
  assert.deepEqual(await guide(page), { at: 1, hue: B3, zoneDone: { "0,0:189": true, "1,0:189": true } });
  assert.equal(await text(page, "makeLine"), "总进度 408 / 5408 颗");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a finished board leads on to the next unfinished one, going round; the whole work leads to the export page", async () => {
  // Board 2 done but its frame; board 1 not started.
  const page = await openStored(h, "#make", { record: storedWork({ stage: "make", at: 1, zoneDone: { "1,0:28": true, "1,0:63": true } }) });
  assert.equal(await text(page, "hueCode"), "H7");
  await page.click("#markHue");
  assert.equal(await text(page, "hueCode"), "第 2 块拼好了");
  assert.equal(await text(page, "hueNote"), "放了 2704 颗，喝口水再继续");
  assert.equal(await text(page, "markHue"), "拼第 1 块");
  await page.click("#markHue");
  assert.deepEqual((await guide(page)).at, 0);
  // Everything done (an earlier version's all-boards list): the finished-look picture on the export page.
  await inPage(page, (app) => {
    app.S.finished = new Set([0, 28, 63, 141, 189]);
    app.go("make");
  });
  assert.equal(await text(page, "hueCode"), "全部拼好了");
  assert.equal(await text(page, "hueNote"), "一共 5408 颗，熨平就完成");
  await page.click("#markHue");
  assert.equal(await inPage(page, (app) => app.S.page), "export");
  assert.equal(await page.locator('#purpose [data-use="effect"]').getAttribute("aria-pressed"), "true");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a tap on a bead of the board picks its colour; an empty grid sends the user to retouch", async () => {
  const page = await openStored(h, "#make", { record: storedWork({ stage: "make" }) });
  const box = await page.locator("#board").boundingBox();
  const unit = await inPage(page, (app) => app.S.unit);
  await page.mouse.click(box.x + 25.5 * unit, box.y + 25.5 * unit);
  assert.equal((await guide(page)).hue, F5);
  assert.equal(await text(page, "hueCode"), "F5");
  assert.equal(await page.locator("#hueList .hue.on b").textContent(), "F5");
  await inPage(page, (app) => app.openWork({ ...JSON.parse(localStorage.getItem("tovel-working")), id: "blank", cells: new Array(104 * 52).fill(-1) }, "make"));
  assert.equal(await text(page, "hueCode"), "还是空的");
  assert.equal(await page.locator("#markHue").isEnabled(), true);
  await page.click("#markHue");
  assert.equal(await inPage(page, (app) => app.S.page), "retouch");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the narrow layout's header shows the board counter and the progress line", async () => {
  const page = await openStored(h, "#make", { record: storedWork({ stage: "make" }), width: 390, height: 844 });
  assert.equal(await text(page, "title"), "第 1 块，共 2 块");
  assert.equal(await text(page, "saved"), "总进度 0 / 5408 颗");
  assert.equal(await text(page, "hueStep"), "第 1 色，共 3 色");
  await page.click("#markHue");
  assert.equal(await text(page, "saved"), "总进度 204 / 5408 颗");
  assert.equal(await text(page, "hueStep"), "第 2 色，共 3 色");
  await page.click("#prevHue");
  assert.equal(await text(page, "hueCode"), "H7");
  assert.equal(await page.locator("#prevHue").isDisabled(), true);
  await page.click("#nextBoard");
  assert.equal(await text(page, "title"), "第 2 块，共 2 块");
  const map = await page.locator("#makeMap").boundingBox();
  assert.ok(map && map.width <= 96 && map.height <= 104, JSON.stringify(map));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("narrow layout: the boards are named, and a press on the framed map is measured over its picture", async () => {
  const record = storedWork({ stage: "make", at: 1, w: 156, h: 52, cells: twoBoardCells(156, 52) });
  const page = await openStored(h, "#make", { record, width: 390, height: 844 });
  assert.equal(await page.locator("#boardsCount").isVisible(), true);
  assert.equal(await text(page, "boardsCount"), "共 3 块板");
  // The map's picture is its content box; the white frame around it is not part of any board.
  const picture = await page.locator("#makeMap").evaluate((c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left + c.clientLeft, y: r.top + c.clientTop, w: c.clientWidth, h: c.clientHeight, frame: c.clientLeft };
  });
  assert.ok(picture.frame > 0, "the narrow map has a frame");
  const presses = [
    ["on the left frame", -picture.frame / 2, 1],
    ["on the right frame", picture.w + picture.frame / 2, 1],
    ["just left of the second board", 0.327 * picture.w, 0],
    ["the middle", 0.5 * picture.w, 1],
    ["near the right end", 0.99 * picture.w, 2],
  ];
  for (const [where, x, at] of presses) {
    await page.mouse.click(picture.x + x, picture.y + picture.h / 2);
    assert.equal((await guide(page)).at, at, where);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
