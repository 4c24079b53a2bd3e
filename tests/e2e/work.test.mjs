// The work area on the real page with the real engine: the start-up conversion, the conversion run's
// job control and debounce, painting, undo and redo, the zoom and real size, the tray and the swap.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openPage } from "./browser.mjs";
import { serve } from "./serve.mjs";
import { watchWorkers, posted } from "./workers.mjs";
import { stripes } from "./pictures.mjs";

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(hash = "", { width = 1280, height = 800, init, touch = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch });
  await context.addInitScript(watchWorkers);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(server.url + hash);
  await until(page, (S) => S.cells !== null);
  return page;
}

const state = (page, pick) => page.evaluate(async (src) => {
  const { S } = await import("./app.js");
  return new Function("S", `return (${src})(S);`)(S);
}, pick.toString());

/** Waits until pick(S) holds in the page (at most 10 s). */
async function until(page, pick) {
  const end = Date.now() + 10000;
  while (!(await state(page, pick))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${pick}`);
    await new Promise((r) => setTimeout(r, 30));
  }
}

/** Centre of cell (x, y) of the board canvas, in page coordinates. */
async function cellPoint(page, x, y) {
  const box = await page.locator("#board").boundingBox();
  const unit = await state(page, (S) => S.unit);
  return [box.x + (x + 0.5) * unit, box.y + (y + 0.5) * unit];
}

test("the sample converts at start in a worker and the home page shows", async () => {
  const page = await open();
  const sent = await posted(page);
  assert.ok(sent.length >= 1);
  const r = sent[0];
  assert.deepEqual([r.method, r.anime, r.w, r.h, r.data, r.maxColors, r.difficulty, r.protect, r.strength],
    ["cartoon", false, 52, 52, 52 * 52 * 4, 20, "", true, 30]);
  assert.equal(r.coverage, undefined);
  assert.equal(r.strokes, undefined);
  const s = await state(page, (S) => ({ w: S.w, h: S.h, n: S.cells.length, name: S.name, page: S.page, undo: S.undo.length }));
  assert.deepEqual(s, { w: 52, h: 52, n: 2704, name: "草莓兔兔", page: "home", undo: 0 });
  // Point sampling: the request is the sample picture itself, one pixel per cell.
  const same = await page.evaluate(async () => {
    const c = (await import("./app.js")).sampleImage();
    const d = c.getContext("2d").getImageData(0, 0, 52, 52).data;
    const r = window.__posted[0].request.data;
    return d.length === r.length && d.every((v, i) => v === r[i]);
  });
  assert.equal(same, true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("slider movements within the wait start one conversion", async () => {
  const page = await open("#retouch");
  await page.waitForTimeout(300);
  const before = (await posted(page)).length;
  await page.evaluate(async () => {
    const el = document.getElementById("bright");
    for (let v = 1; v <= 10; v++) {
      el.value = String(v * 3);
      el.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((r) => setTimeout(r, 9));
    }
  });
  await page.waitForTimeout(100);
  assert.equal((await posted(page)).length, before, "nothing starts before the wait is over");
  await page.waitForTimeout(400);
  const after = await posted(page);
  assert.equal(after.length, before + 1);
  assert.equal(after.at(-1).bright, 30);
  await page.close();
});

test("Enter in the width and cap fields converts; typing alone does not", async () => {
  const page = await open("#adjust");
  await page.waitForTimeout(300);
  const sent = (await posted(page)).length;
  await page.locator("#size").fill("40");
  await page.waitForTimeout(300);
  assert.equal(await state(page, (S) => S.w), 52);
  await page.locator("#size").press("Enter");
  await until(page, (S) => S.w === 40);
  await page.locator("#more summary").click();
  await page.locator("#maxColors").fill("7");
  await page.locator("#maxColors").press("Enter");
  await until(page, (S) => S.applied.options.maxColors === "7");
  const last = (await posted(page)).filter((r) => r.worker > 0 && r.w === 40);
  assert.ok(last.some((r) => r.maxColors === 7));
  assert.ok((await posted(page)).length > sent);
  await page.close();
});

test("a conversion overtaken by a newer one or by an undo never lands", async () => {
  const page = await open("#retouch");
  const commit = (id, value) => page.evaluate(([id, value]) => {
    const el = document.getElementById(id);
    el.value = value;
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }, [id, value]);
  await page.evaluate(() => (window.__hold = true));
  await commit("size", "29");
  await commit("size", "80");
  await page.evaluate(() => { window.__hold = false; window.__release(); });
  await until(page, (S) => S.w === 80);
  // An edit, then a conversion held back while the edit is undone.
  const [x, y] = await cellPoint(page, 3, 3);
  await page.mouse.click(x, y);
  assert.equal(await state(page, (S) => S.undo.length), 1);
  await page.evaluate(() => (window.__hold = true));
  await commit("size", "30");
  await page.waitForTimeout(300);
  await page.locator("#strip .undo").click();
  await page.evaluate(() => { window.__hold = false; window.__release(); });
  await page.waitForTimeout(500);
  assert.equal(await state(page, (S) => S.w), 80);
  await page.close();
});

test("a stroke paints the cells of its line; undo and redo bring the grids back", async () => {
  const page = await open("#retouch");
  const before = await state(page, (S) => Array.from(S.cells));
  const ink = await state(page, (S) => S.ink);
  const [x0, y0] = await cellPoint(page, 0, 0);
  const [x1, y1] = await cellPoint(page, 4, 2);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x1, y1, { steps: 1 });
  await page.mouse.up();
  const afterStroke = await state(page, (S) => Array.from(S.cells));
  const expected = before.slice();
  for (const [x, y] of [[0, 0], [1, 1], [2, 1], [3, 2], [4, 2]]) expected[y * 52 + x] = ink;
  assert.deepEqual(afterStroke, expected);
  assert.equal(await page.locator("#tip").textContent(), "第 5 列，第 3 行");
  await page.locator("#strip .undo").click();
  assert.deepEqual(await state(page, (S) => Array.from(S.cells)), before);
  await page.keyboard.press("Control+Shift+Z");
  assert.deepEqual(await state(page, (S) => Array.from(S.cells)), expected);
  await page.keyboard.press("Control+z");
  assert.deepEqual(await state(page, (S) => Array.from(S.cells)), before);
  assert.equal(await page.locator("#strip .redo").isEnabled(), true);
  await page.close();
});

test("after each edit and page trip the board shows what a whole repaint of the grid shows", async () => {
  const page = await open("#retouch");
  // The board canvas's pixels now, compared with the pixels after two look switches repaint it whole.
  const matchesWholePaint = () =>
    page.evaluate(() => {
      const c = document.getElementById("board");
      const pixels = () => c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      const now = pixels();
      const view = document.getElementById("view");
      const look = view.value;
      for (const v of [look === "pixel" ? "beads" : "pixel", look]) {
        view.value = v;
        view.dispatchEvent(new Event("change"));
      }
      const whole = pixels();
      return now.length === whole.length && now.every((v, i) => v === whole[i]);
    });
  // Each stroke crosses cells of its own.
  let strokes = 0;
  const stroke = async () => {
    const k = 6 * strokes++;
    const [x0, y0] = await cellPoint(page, 2, 3 + k);
    const [x1, y1] = await cellPoint(page, 30, 10 + k);
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move(x1, y1, { steps: 4 });
    await page.mouse.up();
  };
  const bucket = async () => {
    await page.locator('#rail [data-tool="PaintBucket"]').click();
    const [x, y] = await cellPoint(page, 0, 0);
    await page.mouse.click(x, y);
    await page.locator('#rail [data-tool="Pencil"]').click();
  };
  const undo = () => page.locator("#strip .undo").click();
  const redo = () => page.keyboard.press("Control+Shift+Z");
  const trip = async () => {
    await page.evaluate(async () => (await import("./app.js")).go("make"));
    await page.evaluate(async () => (await import("./app.js")).go("retouch"));
  };
  // The check repaints whole, so each sequence starts from a whole paint and is checked at its end.
  const sequences = [
    ["stroke", [stroke]],
    ["stroke, undo", [stroke, undo]],
    ["stroke, undo, redo", [stroke, undo, redo]],
    ["bucket, undo", [bucket, undo]],
    ["stroke, mirror", [stroke, () => page.locator("#mirror").click()]],
    ["stroke, trip to the make page and back, undo", [stroke, trip, undo]],
  ];
  for (const [name, steps] of sequences) {
    const before = await state(page, (S) => Array.from(S.cells));
    for (const step of steps) await step();
    if (steps.at(-1) !== undo) assert.notDeepEqual(await state(page, (S) => Array.from(S.cells)), before, name);
    assert.equal(await matchesWholePaint(), true, name);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("Ctrl+Z while a stroke is still being drawn takes back the whole stroke and nothing before it", async () => {
  for (const earlier of [false, true]) {
    const page = await open("#retouch");
    const ink = await state(page, (S) => S.ink);
    await state(page, (S) => { S.cells.fill(-1); });
    const at = async (x, y) => page.mouse.move(...(await cellPoint(page, x, y)), { steps: 3 });
    if (earlier) {
      await at(20, 20);
      await page.mouse.down();
      await page.mouse.up();
    }
    const before = await state(page, (S) => Array.from(S.cells));
    await at(0, 2);
    await page.mouse.down();
    await at(5, 2);
    await page.keyboard.press("Control+z");
    // The button is still held: moving on paints nothing more.
    await at(11, 2);
    await page.mouse.up();
    assert.deepEqual(await state(page, (S) => Array.from(S.cells)), before, `earlier edit: ${earlier}`);
    assert.deepEqual(await state(page, (S) => [S.undo.length, S.redo.length]), [earlier ? 1 : 0, 1]);
    await page.keyboard.press("Control+Shift+Z");
    const row = await state(page, (S) => Array.from(S.cells.slice(2 * S.w, 2 * S.w + 12)));
    assert.deepEqual(row, [...Array(6).fill(ink), ...Array(6).fill(-1)]);
    await page.close();
  }
});

test("a finger drawn over the board paints a stroke instead of scrolling the page", async () => {
  const page = await open("#retouch", { touch: true });
  const ink = await state(page, (S) => S.ink);
  await state(page, (S) => { S.cells.fill(-1); });
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const [x0, y0] = await cellPoint(page, 2, 5);
  const [x1] = await cellPoint(page, 12, 5);
  await touch("touchStart", [{ x: x0, y: y0 }]);
  for (let k = 1; k <= 10; k++) await touch("touchMove", [{ x: x0 + ((x1 - x0) * k) / 10, y: y0 }]);
  await touch("touchEnd", []);
  const row = await state(page, (S) => Array.from(S.cells.slice(5 * S.w, 5 * S.w + 14)));
  assert.deepEqual(row, [-1, -1, ...Array(11).fill(ink), -1]);
  assert.equal(await state(page, (S) => S.undo.length), 1);
  await page.close();
});

test("a second finger cancels the running stroke and leaves no undo step", async () => {
  const page = await open("#retouch", { touch: true });
  const before = await state(page, (S) => Array.from(S.cells));
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const [x0, y0] = await cellPoint(page, 2, 5);
  const [x1] = await cellPoint(page, 9, 5);
  await touch("touchStart", [{ x: x0, y: y0, id: 1 }]);
  for (let k = 1; k <= 7; k++) await touch("touchMove", [{ x: x0 + ((x1 - x0) * k) / 7, y: y0, id: 1 }]);
  assert.equal(await state(page, (S) => S.undo.length), 1);
  await touch("touchStart", [{ x: x1, y: y0, id: 1 }, { x: x1, y: y0 + 80, id: 2 }]);
  await touch("touchEnd", []);
  assert.deepEqual(await state(page, (S) => Array.from(S.cells)), before);
  assert.deepEqual(await state(page, (S) => [S.undo.length, S.redo.length, S.dirty]), [0, 0, false]);
  await page.close();
});

test("size-card captions follow the grid an undo or redo brings back", async () => {
  const page = await open("#retouch");
  await state(page, (S) => { S.cells.fill(-1); S.cells[0] = 0; S.cells[3 * S.w + 3] = 0; });
  await page.locator('#rail [data-tool="Eraser"]').click();
  await page.locator('#strip [data-brush="7"]').click();
  const [x, y] = await cellPoint(page, 0, 0);
  await page.mouse.click(x, y);
  assert.equal(await state(page, (S) => S.cells.every((v) => v < 0)), true);
  await page.evaluate(async () => (await import("./app.js")).go("adjust"));
  const caption = () => page.locator('#density [data-size="29"] .cap').textContent();
  await page.keyboard.press("Control+z");
  // Two beads 4 cells apart, scaled from 52 to 29 cells across.
  const spec = await state(page, (S) => S.spec);
  const side = ((((((3 * spec.pitch + spec.diameter) - spec.diameter) / spec.pitch + 1) * 29) / 52 - 1) * spec.pitch + spec.diameter) / 10;
  assert.equal(await caption(), `${side.toFixed(1)} × ${side.toFixed(1)} cm`);
  await page.keyboard.press("Control+Shift+Z");
  assert.equal(await caption(), "29 格宽");
  await page.close();
});

test("size-card captions follow hand edits: no bead left reads in cells, a bead again in centimetres", async () => {
  const page = await open("#retouch");
  const captions = () => page.locator("#density .cap").allTextContents();
  await state(page, (S) => { S.cells.fill(-1); S.cells[0] = 0; });
  await page.locator('#rail [data-tool="Eraser"]').click();
  const [x, y] = await cellPoint(page, 0, 0);
  await page.mouse.click(x, y);
  await page.evaluate(async () => (await import("./app.js")).go("adjust"));
  assert.deepEqual(await captions(), ["29 格宽", "52 格宽", "80 格宽"]);
  await page.evaluate(async () => (await import("./app.js")).go("retouch"));
  await page.locator('#rail [data-tool="Pencil"]').click();
  await page.mouse.click(x, y);
  // One bead is one bead's width across, whatever the card's width.
  const side = await state(page, (S) => ((((1 * 29) / 52 - 1) * S.spec.pitch + S.spec.diameter) / 10).toFixed(1));
  assert.equal((await captions())[0], `${side} × ${side} cm`);
  await page.close();
});

test("on the picture's side of the comparison no bead shows through the picture's clear parts", async () => {
  const page = await open("#adjust");
  await page.locator("#size").fill("29");
  await page.locator("#size").press("Enter");
  await until(page, (S) => S.w === 29);
  const plane = await page.locator("#plane").boundingBox();
  // The divider stands at 36 % of the board's width.
  const clip = { x: plane.x, y: plane.y, width: Math.floor(plane.width * 0.3), height: plane.height };
  const seen = await page.screenshot({ clip });
  await page.evaluate(() => (document.getElementById("board").style.visibility = "hidden"));
  assert.ok(seen.equals(await page.screenshot({ clip })), "the board shows on the picture's side");
  await page.close();
});

test("the brush square and the bucket", async () => {
  const page = await open("#retouch");
  await state(page, (S) => { S.cells.fill(-1); });
  await page.locator('#strip [data-brush="7"]').click();
  const ink = await state(page, (S) => S.ink);
  const [x, y] = await cellPoint(page, 0, 0);
  await page.mouse.click(x, y);
  assert.equal(await state(page, (S) => S.cells.filter((v) => v >= 0).length), 16);
  await page.locator('#rail [data-tool="PaintBucket"]').click();
  const [bx, by] = await cellPoint(page, 30, 30);
  await page.mouse.click(bx, by);
  assert.equal(await state(page, (S) => S.cells.every((v) => v === S.ink)), true);
  assert.equal(await state(page, (S) => S.ink), ink);
  await page.close();
});

test("the undo history keeps 40 frames", async () => {
  const page = await open("#retouch");
  const [x, y] = await cellPoint(page, 10, 10);
  for (let i = 0; i < 45; i++) await page.mouse.click(x, y);
  assert.equal(await state(page, (S) => S.undo.length), 40);
  for (let i = 0; i < 40; i++) await page.locator("#strip .undo").click();
  assert.equal(await page.locator("#strip .undo").isDisabled(), true);
  assert.equal(await state(page, (S) => S.redo.length), 40);
  await page.close();
});

test("zoom labels, real size and the calibration", async () => {
  const page = await open("#retouch");
  for (let i = 0; i < 6; i++) await page.locator("#zoomIn").click();
  assert.equal(await page.locator("#fit").textContent(), "483%");
  await page.locator("#fit").click();
  assert.equal(await page.locator("#fit").textContent(), "适合窗口");
  await page.locator("#life").click();
  assert.equal(await page.locator("#caption").textContent(), "先和直尺对一下");
  assert.equal(await state(page, (S) => S.real), false);
  await page.locator("#rulerOK").click();
  assert.equal(await page.locator("#fit").textContent(), "实寸");
  const unit = await state(page, (S) => S.unit);
  assert.ok(Math.abs(unit - 10.584) < 1e-9);
  const box = await page.locator("#plane").boundingBox();
  assert.ok(Math.abs(box.width - 52 * 10.584) < 0.5);
  await page.locator("#zoomIn").click();
  assert.ok(Math.abs((await state(page, (S) => S.unit)) - 10.584 * 1.3) < 1e-9);
  assert.equal(await state(page, (S) => S.real), false);
  // Calibrated now: real size starts at once, with the toast.
  await page.locator("#life").click();
  assert.equal(await page.locator("#fit").textContent(), "实寸");
  assert.match(await page.locator("#toast").textContent(), /现在和实物一样大/);
  await page.locator("#life").click();
  assert.equal(await page.locator("#fit").textContent(), "适合窗口");
  await page.close();
});

test("a stored calibration that is not a usable number is ignored", async () => {
  const page = await open("#retouch", { init: () => localStorage.setItem("tovel-scale", "1e999") });
  await page.locator("#life").click();
  assert.equal(await page.locator("#caption").textContent(), "先和直尺对一下");
  await page.close();
});

test("a picked colour shows first in the tray at 0; the swap replaces it whole", async () => {
  const page = await open("#retouch");
  await page.locator("#allColors").click();
  await page.locator("#pickFind").fill("b1");
  const first = page.locator("#pickGrid .swatch").first();
  const code = await first.locator("b").textContent();
  assert.ok(code.toUpperCase().includes("B1"));
  await first.click();
  const row = page.locator("#rows .row").first();
  assert.equal(await row.getAttribute("aria-label"), `${code}，0 颗`);
  assert.equal(await page.locator("#swapInk").isDisabled(), true);
  const [x, y] = await cellPoint(page, 1, 1);
  await page.mouse.click(x, y);
  assert.equal(await page.locator("#swapInk").textContent(), `换掉 ${code}`);
  await page.locator("#swapInk").click();
  assert.equal(await page.locator("#caption").textContent(), `把 ${code} 整色换掉`);
  const options = page.locator("#body .swapTo");
  assert.ok((await options.count()) >= 4);
  const to = await options.first().getAttribute("data-id");
  await options.first().click();
  assert.equal(await state(page, (S) => S.cells[53]), Number(to));
  assert.match(await page.locator("#toast").textContent(), new RegExp(`${code} 都换成 .* 了`));
  await page.close();
});

test("the all-colours button follows the window across the narrow layout's edge", async () => {
  const page = await open("#retouch");
  const label = () => page.locator("#allColors").textContent();
  assert.equal(await label(), "全部 221 色");
  await page.setViewportSize({ width: 700, height: 900 });
  await page.waitForFunction(() => document.getElementById("allColors").textContent === "全部颜色");
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => document.getElementById("allColors").textContent === "全部 221 色");
  await page.close();
});

test("a chosen picture's request carries the fields of its look and level", async (t) => {
  const page = await open("#adjust");
  if (!(await page.evaluate(() => typeof areaGrid === "function"))) {
    t.skip("the engine has no area sampling yet");
    await page.close();
    return;
  }
  const picture = stripes(["#d03020", "#2040c0", "#f0f0e0", "#202020"], { cols: 52, rows: 39, cell: 6 });
  await page.locator("#file").setInputFiles({ name: "条纹.png", mimeType: "image/png", buffer: picture });
  await until(page, (S) => S.name === "条纹");
  const first = (await posted(page)).filter((r) => r.w === 52 && r.h === 39)[0];
  assert.deepEqual([first.method, first.anime, first.maxColors, first.coverage, first.strokes], ["cartoon", false, 20, undefined, undefined]);
  const cells = await state(page, (S) => Array.from(S.cells));
  const code = await state(page, (S) => S.pal);
  // Flat stripes on cell boundaries: every column is one colour.
  for (let x = 0; x < 52; x++) for (let y = 1; y < 39; y++) assert.equal(cells[y * 52 + x], cells[x], `column ${x}`);
  assert.ok(code);
  await page.close();
});

test("the picture row is offered for a chosen picture, with its thumbnail, and not for the sample", async () => {
  const page = await open("#adjust");
  await page.locator("#more summary").click();
  assert.equal(await page.locator("#remove").isVisible(), true, "the fine options are open");
  assert.equal(await page.locator("#pictureRow").isVisible(), false);
  const picture = stripes(["#d03020", "#2040c0"], { cols: 20, rows: 10, cell: 6 });
  await page.locator("#file").setInputFiles({ name: "缩略.png", mimeType: "image/png", buffer: picture });
  await until(page, (S) => S.src === "缩略");
  await page.waitForFunction(() => document.getElementById("thumb").naturalWidth === 120);
  // A new picture shows the adjust step afresh, which folds the fine options in the wide layout.
  await page.locator("#more summary").click();
  assert.equal(await page.locator("#pictureRow").isVisible(), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a picture chosen while the page's engine is still starting converts once it is ready", async (t) => {
  // Hold the page's own engine back (the conversion worker starts its own copy undelayed).
  const init = () => {
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (...args) => new Promise((r) => setTimeout(r, 2500)).then(() => instantiate(...args));
  };
  const page = await open("#adjust", { init });
  if (await page.evaluate(() => typeof areaGrid !== "function")) {
    t.skip("the engine has no area sampling yet");
    await page.close();
    return;
  }
  const picture = stripes(["#d03020", "#2040c0"], { cols: 20, rows: 10, cell: 6 });
  await page.locator("#file").setInputFiles({ name: "早选.png", mimeType: "image/png", buffer: picture });
  await until(page, (S) => S.name === "早选");
  assert.deepEqual(await state(page, (S) => [S.w, S.h]), [52, 26]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a fresh start overtaken by a slider still starts the new work", async () => {
  const page = await open("#retouch");
  const [x, y] = await cellPoint(page, 5, 5);
  await page.mouse.click(x, y);
  await state(page, (S) => { S.name = "旧作品"; });
  await page.evaluate(async () => {
    window.__hold = true;
    (await import("./app.js")).hooks.generate(true);
    const el = document.getElementById("bright");
    el.value = "12";
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await page.waitForTimeout(400);
  await page.evaluate(() => { window.__hold = false; window.__release(); });
  await until(page, (S) => S.name === "草莓兔兔");
  assert.deepEqual(await state(page, (S) => [S.undo.length, S.redo.length, S.dirty]), [0, 0, false]);
  assert.equal(await page.locator("#toast").isVisible(), false);
  await page.close();
});

test("undo while a new picture's first grid is owed leaves that picture's start to land and be saved", async () => {
  const page = await open("#retouch");
  const [x, y] = await cellPoint(page, 5, 5);
  await page.mouse.click(x, y);
  assert.equal(await state(page, (S) => S.undo.length), 1);
  await page.evaluate(() => (window.__hold = true));
  const picture = stripes(["#d03020", "#2040c0"], { cols: 20, rows: 10, cell: 6 });
  await page.locator("#file").setInputFiles({ name: "后来的.png", mimeType: "image/png", buffer: picture });
  await until(page, (S) => S.owed && S.src === "后来的" && S.page === "adjust");
  const id = await state(page, (S) => S.wid);
  // The history on the stacks is the filed work's: the new work has none to step through.
  await page.keyboard.press("Control+z");
  await page.evaluate(() => { window.__hold = false; window.__release(); });
  await until(page, (S) => !S.owed && S.name === "后来的");
  assert.deepEqual(await state(page, (S) => [S.wid, S.w, S.h, S.undo.length, S.redo.length]), [id, 52, 26, 0, 0]);
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem("tovel-working")));
  assert.deepEqual([saved.id, saved.name, saved.w], [id, "后来的", 52]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a fresh start that a restore ended leaves the next conversion an ordinary one", async () => {
  const page = await open("#retouch");
  const [x, y] = await cellPoint(page, 5, 5);
  await page.mouse.click(x, y);
  await state(page, (S) => { S.name = "旧作品"; });
  await page.evaluate(async () => {
    const { hooks } = await import("./app.js");
    window.__hold = true;
    hooks.generate(true);
    hooks.endConversion();
    window.__hold = false;
    window.__release();
    const el = document.getElementById("bright");
    el.value = "12";
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await until(page, (S) => S.applied.options.bright === "12");
  assert.deepEqual(await state(page, (S) => [S.name, S.undo.length, S.dirty]), ["旧作品", 2, false]);
  assert.match(await page.locator("#toast").textContent(), /按新设置重做了/);
  await page.close();
});

test("a restore cancels the scheduled re-conversion", async () => {
  const page = await open("#retouch");
  await page.waitForTimeout(300);
  const sent = (await posted(page)).length;
  await page.evaluate(async () => {
    const el = document.getElementById("bright");
    el.value = "30";
    el.dispatchEvent(new Event("input", { bubbles: true }));
    (await import("./app.js")).hooks.endConversion();
  });
  await page.waitForTimeout(400);
  assert.equal((await posted(page)).length, sent);
  await page.close();
});

test("previews wait for a usable width", async () => {
  const page = await open("#adjust");
  await until(page, () => document.querySelector('#levels [data-level="easy"] .count').textContent !== "");
  for (const text of ["", "5"]) {
    const sent = (await posted(page)).length;
    await page.evaluate(async (text) => {
      const { go } = await import("./app.js");
      document.getElementById("size").value = text;
      go("retouch");
      go("adjust");
    }, text);
    await page.waitForTimeout(300);
    assert.equal((await posted(page)).length, sent, JSON.stringify(text));
    assert.equal(await page.locator("#levels .count").first().textContent(), "");
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a conversion over hand edits can be taken back with 找回", async () => {
  const page = await open("#retouch");
  const [x, y] = await cellPoint(page, 5, 5);
  await page.mouse.click(x, y);
  const edited = await state(page, (S) => Array.from(S.cells));
  await page.evaluate(() => {
    const el = document.getElementById("bright");
    el.value = "24";
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await until(page, (S) => S.applied.options.bright === "24");
  assert.deepEqual(await state(page, (S) => [S.undo.length, S.dirty]), [2, false]);
  await page.locator("#toast button", { hasText: "找回" }).click();
  assert.deepEqual(await state(page, (S) => Array.from(S.cells)), edited);
  assert.deepEqual(await state(page, (S) => [S.dirty, S.applied.options.bright, S.redo.length]), [true, "0", 1]);
  assert.equal(await page.locator("#bright").inputValue(), "0");
  await page.close();
});

test("without workers the page converts on its own thread", async () => {
  const page = await open("", { init: () => { window.Worker = function () { throw new Error("no workers here"); }; } });
  assert.deepEqual(await state(page, (S) => [S.w, S.h, S.cells.length]), [52, 52, 2704]);
  assert.deepEqual(page.errors, []);
  await page.close();
});
