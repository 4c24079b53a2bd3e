// Speed of the preparation page in headless Chromium on the built page (build/frontend): a 500 × 500
// work with 120 colours and a stock record for half of them, from showing the page to the first frame
// drawn after it (the bead list, shortage, buy list, board plan and map), and renderPrep alone.
// Run after the build: node bench/prep_speed.mjs   (target: under 200 ms after the page is shown)
import { median, openBuiltPage } from "./built-page.mjs";
import { withGrid } from "../tests/e2e/grid.mjs";

const rounds = 9;

const { server, browser, page } = await openBuiltPage();
await withGrid(page, { w: 500, h: 500 });

// 120 colours in patches of 8 × 8 cells; every other colour partly in stock.
await page.evaluate(async () => {
  const { S } = await import("./app.js");
  const w = 500, h = 500;
  const cells = new Int16Array(w * h);
  const seen = new Map();
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const id = ((x >> 3) * 7 + (y >> 3) * 13) % 120;
      cells[y * w + x] = id;
      seen.set(id, (seen.get(id) || 0) + 1);
    }
  }
  Object.assign(S, { cells, w, h, counts: [...seen].sort((a, b) => b[1] - a[1]) });
  window.testGrid = cells;
  const stock = {};
  for (let i = 0; i < 120; i += 2) stock[S.pal[i][0]] = 1000 + i * 10;
  localStorage.setItem("tovel-stock:MARD 221", JSON.stringify({ stock, pack: 100, price: 2.5 }));
});

const shown = [];
const rendered = [];
for (let r = 0; r < rounds; r++) {
  const t = await page.evaluate(async () => {
    const app = await import("./app.js");
    app.go("home");
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const t0 = performance.now();
    app.go("prep");
    // A task queued from the next animation frame runs once that frame's style, layout and paint are done.
    const painted = await new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0)));
    const t1 = performance.now();
    app.hooks.renderPrep();
    return { painted, render: performance.now() - t1 };
  });
  shown.push(t.painted);
  rendered.push(t.render);
}
const rows = await page.evaluate(() => document.querySelectorAll("#ledger .lrow[data-id]").length);
console.log(`preparation page, 500 × 500, 120 colours (${rows} rows): shown to first frame ${median(shown).toFixed(1)} ms, renderPrep ${median(rendered).toFixed(1)} ms (median of ${rounds}; target 200 ms)`);
await browser.close();
await server.close();
