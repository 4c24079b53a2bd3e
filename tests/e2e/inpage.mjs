// Helpers for tests that drive the page from inside: waiting for its first work, running code with the
// main module's exports, and local storage filled before the page starts.
import { until } from "./grid.mjs";

/** Waits until the first page is shown with a grid. */
export const ready = (page) => until(page, async () => {
  const { S } = await import("./app.js");
  return S.opened && S.cells !== null;
});

/** Runs fn(app, arg) in the page with the main module's exports. */
export const inPage = (page, fn, arg) => page.evaluate(async ({ src, arg }) => new Function("app", "arg", `return (${src})(app, arg);`)(await import("./app.js"), arg), { src: fn.toString(), arg });

// On the first load only (a reload must see what the page itself stored).
function seed(values) {
  if (sessionStorage.getItem("seeded")) return;
  sessionStorage.setItem("seeded", "1");
  for (const [k, v] of Object.entries(values)) localStorage.setItem(k, typeof v === "string" ? v : JSON.stringify(v));
}

/** An init script that puts `values` (key → JSON value, or text as it is) into local storage before the page's scripts run. */
export const seeded = (values) => `(${seed})(${JSON.stringify(values)})`;

/** Fills local storage to the last character it takes (run it in the page: page.evaluate(fillStorage)). */
export function fillStorage() {
  let size = 1 << 20;
  for (let i = 0; size >= 1; ) {
    try {
      localStorage.setItem(`filler${i}`, "x".repeat(size));
      i++;
    } catch {
      size = Math.floor(size / 2);
    }
  }
}
