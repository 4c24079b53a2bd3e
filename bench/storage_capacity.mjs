// Local storage and 500 × 500 works, in headless Chromium on the built page (build/frontend):
//   1. the size of one 500 × 500 work record as JSON, for three kinds of grid;
//   2. how many such works the library holds beside the working copy before a write fails;
//   3. how long one persist of the open 500 × 500 work takes (snapshot, JSON and the write).
// Run after the build: node bench/storage_capacity.mjs
import { launch } from "../tests/e2e/browser.mjs";
import { serve } from "../tests/e2e/serve.mjs";
import { median } from "./built-page.mjs";

const rounds = 15;

const server = await serve();
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: "block" });
const page = await context.newPage();
page.on("pageerror", (e) => console.error("page error:", e.message));
await page.goto(server.url);
const app = (fn, arg) => page.evaluate(async ([src, a]) => new Function("app", "a", `return (${src})(app, a);`)(await import("./app.js"), a), [fn.toString(), arg]);
for (let t = 0; !(await app((app) => app.S.opened && app.S.cells !== null)); t++) {
  if (t > 600) throw new Error("the page did not start");
  await new Promise((r) => setTimeout(r, 25));
}

// Grids: a photo-like spread over the whole 221-colour table, a cartoon of 20 colours with a tenth empty,
// and an empty board.
const grids = {
  photo: "(i) => (i * 7919 + (i >> 9) * 104729) % 221",
  cartoon: "(i) => ((i * 31) >> 11) % 10 === 0 ? -1 : ((i >> 4) * 13 + (i >> 12)) % 20",
  empty: "() => -1",
};

console.log("grid      record (chars)  works in the library  persist median (ms)");
for (const [kind, cell] of Object.entries(grids)) {
  const out = await app(async (app, { cell, rounds }) => {
    const { S } = app;
    const at = new Function(`return ${cell}`)();
    const cells = new Int16Array(250000);
    for (let i = 0; i < cells.length; i++) cells[i] = at(i);
    Object.assign(S, { w: 500, h: 500, cells, dirty: true });
    localStorage.clear();
    // Persist timings, the write included.
    const times = [];
    for (let r = 0; r < rounds; r++) {
      const t0 = performance.now();
      app.persist();
      times.push(performance.now() - t0);
    }
    const size = localStorage.getItem("tovel-working").length;
    // The library is one stored list, rewritten whole by every filing: add works until it no longer fits.
    const entry = app.snapshot();
    const list = [];
    for (;;) {
      list.push({ ...entry, id: `w${list.length}` });
      try {
        localStorage.setItem("tovel-library", JSON.stringify(list));
      } catch {
        list.pop();
        break;
      }
    }
    localStorage.clear();
    return { size, fit: list.length, times };
  }, { cell, rounds });
  const ms = median(out.times).toFixed(1);
  console.log(`${kind.padEnd(9)} ${String(out.size).padStart(14)}  ${String(out.fit).padStart(20)}  ${ms.padStart(19)}`);
}

await browser.close();
await server.close();
