// The controls that float over the board: where they stand against a fitted board in each layout, that
// the tip line never takes a press meant for the board, and how the board canvas is scaled.
import { test } from "node:test";
import assert from "node:assert/strict";
import { box, call, styles, withGrid } from "./grid.mjs";
import { harness } from "./harness.mjs";

const h = harness();

const S = (page, pick) =>
  page.evaluate(async (src) => new Function("S", `return (${src})(S);`)((await import("./app.js")).S), pick.toString());

async function at(width, height, name, grid = { w: 52, h: 52 }) {
  const page = await h.open(width, height);
  await withGrid(page, grid);
  await call(page, "go", name);
  return page;
}

const overlap = (a, b) => a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;

/** Boxes of the shown floating controls of the board region (the merge hint apart). */
function floating(page) {
  return page.evaluate(() => {
    const shown = (el) => el.getClientRects().length && getComputedStyle(el).visibility !== "hidden";
    const els = [...document.querySelectorAll("#viewer > *, #viewer .zoom > *, #strip, #rail > button")];
    return els.filter(shown).map((el) => {
      const r = el.getBoundingClientRect();
      return { what: el.id || el.className || el.tagName, x: r.x, y: r.y, right: r.right, bottom: r.bottom };
    });
  });
}

/** The cell centre (x, y) of the board in page coordinates. */
async function cellPoint(page, x, y) {
  const plane = await box(page, "#plane");
  const unit = await S(page, (S) => S.unit);
  return [plane.x + (x + 0.5) * unit, plane.y + (y + 0.5) * unit];
}

test("a fitted board is clear of the viewer, the brush strip and the rail in every layout", async () => {
  const cases = [
    [1280, 800, ["adjust", "retouch", "make"]],
    // Low windows keep only 10 px around the assembly board, so the viewer may stand over its corner there.
    [1280, 480, ["adjust", "retouch"]],
    [390, 844, ["adjust", "retouch", "make"]],
    [430, 932, ["adjust", "retouch"]],
  ];
  for (const [width, height, names] of cases) {
    const page = await h.open(width, height);
    await withGrid(page, { w: 52, h: 52 });
    for (const name of names) {
      await call(page, "go", name);
      // The tip line shows on retouch once the pointer has been over a cell.
      if (name === "retouch") await page.locator("#tip").evaluate((t) => (t.textContent = "第 1 列，第 52 行"));
      const plane = await box(page, "#plane");
      const controls = await floating(page);
      assert.ok(controls.length >= 3, `${width}×${height} ${name}: controls found`);
      for (const c of controls) assert.ok(!overlap(c, plane), `${width}×${height} ${name}: ${c.what} over the board`);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test("the tip line lets presses through to the board under it", async () => {
  const page = await at(1280, 800, "retouch", { w: 52, h: 52, fill: -1 });
  const ink = await S(page, (S) => S.ink);
  // The cells the tip once covered at the lower left.
  for (const [x, y] of [[0, 51], [0, 50], [1, 51]]) {
    const [px, py] = await cellPoint(page, x, y);
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.up();
  }
  const painted = await S(page, (S) => [S.cells[51 * 52], S.cells[50 * 52], S.cells[51 * 52 + 1], S.undo.length]);
  assert.deepEqual(painted, [ink, ink, ink, 3]);
  assert.equal(await page.textContent("#tip"), "第 2 列，第 52 行");
  // Zoomed in, the board runs under the whole bar: a press on the tip paints the cell beneath it.
  for (let i = 0; i < 4; i++) await page.click("#zoomIn");
  const tip = await box(page, "#tip");
  const cx = tip.x + tip.width / 2;
  const cy = tip.y + tip.height / 2;
  const plane = await box(page, "#plane");
  const unit = await S(page, (S) => S.unit);
  const cell = Math.floor((cy - plane.y) / unit) * 52 + Math.floor((cx - plane.x) / unit);
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await S(page, (S) => S.undo.length), 4);
  assert.equal(await page.evaluate((i) => window.testGrid[i], cell), ink);
  await page.context().close();
});

test("in a low window the export button keeps its word inside its border", async () => {
  const page = await at(1280, 480, "adjust");
  const button = await box(page, "#export");
  const word = await box(page, "#export span");
  assert.ok(word, "the word is shown");
  assert.ok(word.x >= button.x && word.right <= button.right, JSON.stringify({ button, word }));
  assert.ok(button.height <= 44 && button.bottom <= (await box(page, "#bar")).bottom);
  await page.context().close();
});

test("narrow retouch: 40 px viewer and strip buttons whose content fits, and the merge hint as one bar", async () => {
  const page = await at(390, 844, "retouch");
  for (const id of ["zoomOut", "zoomIn"]) {
    const b = await box(page, "#" + id);
    assert.deepEqual([b.width, b.height], [40, 40], id);
  }
  assert.equal((await box(page, "#fit")).height, 40);
  const mirror = await page.$eval("#mirror", (b) => [b.offsetWidth, b.scrollWidth, b.title]);
  assert.deepEqual(mirror, [40, 40, "整幅左右翻转"]);
  // Two kept colours and one rare bead, drawn with the pencil so that the hint is worked out.
  await S(page, (S) => {
    S.cells.fill(0, 0, 26 * 52);
    S.cells.fill(1, 26 * 52);
    S.ink = 2;
  });
  const [x, y] = await cellPoint(page, 10, 10);
  await page.mouse.click(x, y);
  const hint = await box(page, "#hint");
  assert.ok(hint, "the hint shows");
  assert.equal(await box(page, "#hintText"), null);
  const parts = await Promise.all(["#hintTitle", "#hintGo", "#hintClose"].map((s) => box(page, s)));
  for (let i = 1; i < parts.length; i++) assert.ok(parts[i].x >= parts[i - 1].right, "side by side");
  for (const p of parts) assert.ok(p.y >= hint.y && p.bottom <= hint.bottom, "inside the bar");
  assert.ok(hint.height <= 56, `bar ${hint.height}`);
  await page.context().close();
});

test("the look select is not offered on the assembly page", async () => {
  const page = await at(1280, 800, "adjust");
  assert.ok(await box(page, "#view"));
  await call(page, "go", "make");
  assert.equal(await box(page, "#view"), null);
  await call(page, "go", "retouch");
  assert.ok(await box(page, "#view"));
  await page.context().close();
});

test("the board canvas is smoothed while shown smaller than drawn and keeps hard pixels when enlarged", async () => {
  for (const name of ["retouch", "make"]) {
    const page = await at(1280, 800, name);
    const rendering = () => styles(page, "#board", "image-rendering").then((s) => s["image-rendering"]);
    const sizes = () =>
      page.evaluate(() => [document.querySelector("#board").width, document.querySelector("#plane").offsetWidth]);
    const [drawn, shown] = await sizes();
    assert.ok(drawn > shown, `${name}: ${drawn} drawn, ${shown} shown`);
    assert.equal(await rendering(), "auto", name);
    while ((await sizes()).reduce((d, s) => d - s) >= 0) await page.click("#zoomIn");
    assert.equal(await rendering(), "pixelated", name);
    await page.click("#fit");
    assert.equal(await rendering(), "auto", name);
    await page.context().close();
  }
});

test("narrow adjust sheet: the figures read as one line with the boards at the right", async () => {
  const page = await at(390, 844, "adjust");
  await page.evaluate(() => {
    document.getElementById("statBeads").textContent = "1506";
    document.getElementById("statColors").textContent = "7";
    document.getElementById("statBoards").textContent = "1";
  });
  const [beads, unit, comma, colours, boards] = await Promise.all(
    ["#statBeads", "#statUnit", "#adjust .colorsFig .narrow", "#statColors", "#statBoards"].map((s) => box(page, s)),
  );
  assert.equal(await page.textContent("#adjust .colorsFig .narrow"), "，");
  const row = [beads, unit, comma, colours, boards];
  for (let i = 1; i < row.length; i++) {
    assert.ok(row[i].x >= row[i - 1].right, `item ${i} follows`);
    assert.ok(row[i].y < beads.bottom && beads.y < row[i].bottom, `item ${i} on the line`);
  }
  const sheet = await box(page, "#adjust");
  assert.ok(sheet.right - (await box(page, "#adjust .boardsFig")).right <= 24, "the boards at the right");
  assert.ok(boards.height < beads.height, "the boards smaller");
  await page.context().close();
});

test("the calibration slider stands in line with its caption over 60 % of the row", async () => {
  const page = await at(1280, 800, "retouch");
  await page.click("#life");
  // Both in one look: the dialog is still rising into place.
  const [row, slider] = await page.evaluate(() =>
    ["#body .row", "#rulerSize"].map((s) => document.querySelector(s).getBoundingClientRect().toJSON()),
  );
  assert.ok(Math.abs(slider.width - 0.6 * row.width) < 1, `${slider.width} of ${row.width}`);
  assert.ok(Math.abs(slider.right - row.right) < 1);
  assert.ok(Math.abs(slider.y + slider.height / 2 - (row.y + row.height / 2)) < 1, "centred in its row");
  await page.context().close();
});

test("at the desktop window's smallest size the viewer's controls keep their width; only the tip line gives way", async () => {
  const widths = async (page) =>
    page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll("#viewer > :not(#tip)")].map((el) => [el.id || el.className, el.getBoundingClientRect().width]),
      ),
    );
  // The window's least 780 × 620 less its menu bar.
  const roomy = await at(1280, 800, "adjust");
  const tight = await at(780, 596, "adjust");
  for (const page of [roomy, tight]) assert.ok((await page.textContent("#tip")).length > 0, "the adjust page's tip shows");
  assert.deepEqual(await widths(tight), await widths(roomy));
  const tip = await box(tight, "#tip");
  assert.ok(tip.right <= (await box(tight, "#stage")).right, "the tip stays inside the board region");
  for (const page of [roomy, tight]) await page.context().close();
});
