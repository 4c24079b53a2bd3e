// Speed of the work area in headless Chromium on the built page (build/frontend) with the real engine:
//   1. from a committed option change to the new board painted, for a 52-wide and a 200-wide picture;
//   2. the time a pencil stroke spends per pointer move on a 500 × 500 grid.
// Run after the build: node bench/work_speed.mjs   (targets: 120 ms, 400 ms, 16 ms per move)
import { median, openBuiltPage } from "./built-page.mjs";
import { png } from "../tests/e2e/pictures.mjs";

const rounds = 7;

// A picture with flat regions, soft gradients and dark outlines, 1200 × 900 pixels.
const picture = png(1200, 900, (x, y) => {
  const edge = x % 150 < 4 || y % 150 < 4;
  if (edge) return [30, 24, 20, 255];
  const r = Math.floor(120 + 100 * Math.sin(x / 90));
  const g = Math.floor(120 + 90 * Math.cos(y / 70));
  return [r, g, ((x >> 5) * 37 + (y >> 5) * 11) & 255, 255];
});

const { server, browser, page } = await openBuiltPage("#adjust");
const app = (fn, arg) => page.evaluate(async ([src, a]) => new Function("app", "a", `return (${src})(app, a);`)(await import("./app.js"), a), [fn.toString(), arg]);
const until = async (fn) => {
  for (let t = 0; t < 600; t++) {
    if (await app(fn)) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error("timed out");
};
await until((app) => app.S.cells !== null);
await page.evaluate(() => engineReady);

await page.locator("#file").setInputFiles({ name: "bench.png", mimeType: "image/png", buffer: picture });
await until((app) => app.S.name === "bench");

// Times one committed change of the protect switch until the installed board has been painted.
async function committedChange() {
  return page.evaluate(
    () =>
      new Promise((done) => {
        const { S } = window.__app;
        const before = S.cells;
        const t0 = performance.now();
        const el = document.getElementById("protect");
        el.checked = !el.checked;
        el.dispatchEvent(new Event("change", { bubbles: true }));
        const poll = () => {
          if (S.cells !== before) requestAnimationFrame(() => done(performance.now() - t0));
          else setTimeout(poll, 1);
        };
        poll();
      }),
  );
}
await app((app) => { window.__app = app; });

const results = {};
for (const width of [52, 200]) {
  await app((app, w) => {
    const el = document.getElementById("size");
    el.value = String(w);
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }, width);
  await until((app) => app.S.w === Number(document.getElementById("size").value));
  await page.waitForTimeout(300);
  const times = [];
  for (let i = 0; i < rounds; i++) {
    times.push(await committedChange());
    await page.waitForTimeout(150);
  }
  results[`option change, ${width} wide`] = median(times);
}

// A 500 × 500 grid of many colours on the retouch page, stroked with the pencil.
await app((app) => {
  const S = app.S;
  S.w = 500;
  S.h = 500;
  S.cells = new Int16Array(250000).map((_, i) => ((i >> 3) * 7 + (i >> 11)) % 120);
  app.go("retouch");
});
await page.waitForTimeout(500);
await page.evaluate(() => {
  window.__moves = [];
  let start = 0;
  addEventListener("pointermove", () => (start = performance.now()), { capture: true });
  document.addEventListener("pointermove", () => window.__moves.push(performance.now() - start));
});
const box = await page.locator("#board").boundingBox();
await page.mouse.move(box.x + 20, box.y + 20);
await page.mouse.down();
for (let k = 0; k < 200; k++) {
  const a = k / 200;
  await page.mouse.move(box.x + 20 + a * (box.width - 40), box.y + 20 + Math.sin(a * 9) * 0.3 * box.height + 0.4 * box.height * a);
}
await page.mouse.up();
const moves = await page.evaluate(() => window.__moves);
results["pencil move on 500 × 500, median"] = median(moves);
results["pencil move on 500 × 500, worst"] = Math.max(...moves);
const strokeEnd = await page.evaluate(() => {
  const t0 = performance.now();
  document.querySelector("#strip .undo").click();
  return performance.now() - t0;
});
results["undo of a stroke on 500 × 500 (full repaint)"] = strokeEnd;

for (const [name, ms] of Object.entries(results)) console.log(`${name.padEnd(48)} ${ms.toFixed(1)} ms`);
await browser.close();
await server.close();
