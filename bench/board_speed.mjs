// How long a user waits for the board on a large work, in headless Chromium on the built page
// (build/frontend): from the click (or the page switch) to the next frame, for a 500 × 375 grid of many
// colours and a 300 × 300 one, each on the retouch page:
//   undo and redo of a pencil stroke, a bucket fill and its undo, and the trips to the preparation and
//   export pages and back (the board shows the same grid again).
// Run after the build: node bench/board_speed.mjs   (target: under 100 ms each)
import { median, openBuiltPage } from "./built-page.mjs";
import { withGrid } from "../tests/e2e/grid.mjs";

const rounds = 5;
const { server, browser, page } = await openBuiltPage();

// Milliseconds from running `code` (app: the page's main module) to the frame after it.
const toFrame = (code) =>
  page.evaluate(async (code) => {
    const app = await import("./app.js");
    const t0 = performance.now();
    new Function("app", code)(app);
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return performance.now() - t0;
  }, code);

async function strokeAcross(box, k) {
  await page.mouse.move(box.x + 20, box.y + 20 + k * 9);
  await page.mouse.down();
  for (let i = 1; i <= 40; i++) await page.mouse.move(box.x + 20 + i * (box.width / 50), box.y + 20 + k * 9 + i * 3);
  await page.mouse.up();
}

const results = [];
for (const [w, h] of [[500, 375], [300, 300]]) {
  await withGrid(page, { w, h });
  // Colour patches of 4 × 8 cells over 120 colours with a scatter of single cells, like a converted photo.
  await page.evaluate(async ({ w, h }) => {
    const app = await import("./app.js");
    const cells = new Int16Array(w * h);
    for (let i = 0; i < w * h; i++) cells[i] = ((((i % w) >> 2) * 7 + Math.floor(i / w / 8) * 3) + (i % 13 === 0 ? 5 : 0)) % 120;
    app.S.cells = window.testGrid = cells;
    app.go("retouch");
  }, { w, h });
  await page.waitForTimeout(500);
  const box = await page.locator("#board").boundingBox();
  const times = { "undo of a stroke": [], "redo of a stroke": [], "bucket fill": [], "undo of a fill": [], "preparation and back": [], "export and back": [] };
  for (let r = 0; r < rounds; r++) {
    await strokeAcross(box, r);
    await page.waitForTimeout(200);
    times["undo of a stroke"].push(await toFrame(`document.querySelector("#strip .undo").click()`));
    await page.waitForTimeout(200);
    times["redo of a stroke"].push(await toFrame(`document.querySelector("#strip .redo").click()`));
    await page.evaluate(() => document.querySelector('#rail [data-tool="PaintBucket"]').click());
    await page.waitForTimeout(200);
    // A bucket on one patch: dispatch the pointer events in the page so the timing holds the fill alone.
    const fill = await page.evaluate(async ({ x, y }) => {
      const { S } = await import("./app.js");
      const frames = S.undo.length;
      const stage = document.getElementById("stage");
      const t0 = performance.now();
      for (const type of ["pointerdown", "pointerup"])
        stage.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, pointerId: 1, isPrimary: true, button: 0, buttons: type === "pointerdown" ? 1 : 0 }));
      if (S.undo.length !== frames + 1) throw new Error("the bucket did not fill");
      return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0)));
    }, { x: box.x + box.width / 2, y: box.y + box.height / 2 });
    times["bucket fill"].push(fill);
    await page.waitForTimeout(200);
    times["undo of a fill"].push(await toFrame(`document.querySelector("#strip .undo").click()`));
    await page.evaluate(() => document.querySelector('#rail [data-tool="Pencil"]').click());
    for (const [name, there] of [["preparation and back", "prep"], ["export and back", "export"]]) {
      await page.waitForTimeout(200);
      await toFrame(`app.go("${there}")`);
      await page.waitForTimeout(200);
      times[name].push(await toFrame(`app.go("retouch")`));
    }
  }
  for (const [name, list] of Object.entries(times)) results.push([`${name}, ${w} × ${h}`, median(list)]);
}

for (const [name, ms] of results) console.log(`${name.padEnd(40)} ${ms.toFixed(1)} ms`);
await browser.close();
await server.close();
