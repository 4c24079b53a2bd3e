// A stored work opened by the real start-up: the record goes into local storage as the working copy
// before the page's scripts run (on the first load only, so a reload sees what the page stored).
import { until } from "./grid.mjs";

// Colour indices of the standard bead table ("MARD 221 · 通用").
export const A1 = 0, B3 = 28, C6 = 63, F5 = 141, H7 = 189;

/**
 * Cells of a 104 × 52 picture on two 52-peg boards: each board framed in black (H7, 204 beads); the left
 * board filled with A1 and a 10 × 10 block of F5, the right one with B3 and a 10 × 10 block of C6.
 */
export function twoBoardCells(w = 104, h = 52) {
  const cells = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const bx = x % 52;
      const left = x < 52;
      if (bx === 0 || bx === 51 || y === 0 || y === h - 1) cells.push(H7);
      else if (bx >= 20 && bx < 30 && y >= 20 && y < 30) cells.push(left ? F5 : C6);
      else cells.push(left ? A1 : B3);
    }
  }
  return cells;
}

/** A valid work record; more replaces fields. */
export function storedWork(more = {}) {
  return {
    id: "twoboards", stage: "prep", at: 0, edited: true, zoneDone: {}, w: 104, h: 52, name: "双板小猫",
    brand: "MARD 221 · 通用", craft: 0, cells: twoBoardCells(), spec: { diameter: 2.6, pitch: 2.8, plate: 52 },
    finished: [], imageId: "", area: [0, 0, 1, 1], time: 1000, ...more,
  };
}

/**
 * Opens the page of a fresh browser profile at `hash` with `record` as the working copy (null: none) and
 * `stored` (key → value) beside it; waits for the first page with its grid. `init` runs before the
 * page's scripts; `timezoneId` fixes the page's time zone.
 */
export async function openStored(h, hash, { record = storedWork(), stored = {}, width = 1280, height = 800, init, permissions, timezoneId } = {}) {
  const context = await h.browser.newContext({ viewport: { width, height }, serviceWorkers: "block", timezoneId });
  if (permissions) await context.grantPermissions(permissions, { origin: h.server.url });
  await context.addInitScript((values) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(values)) localStorage.setItem(k, JSON.stringify(v));
  }, { "tovel-working": record, ...stored });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(h.server.url + hash);
  await firstPage(page);
  return page;
}

/** Waits until start-up has shown the first page with a grid (also after a reload). */
export const firstPage = (page) =>
  until(page, async () => {
    const { S } = await import("./app.js");
    return S.opened && S.cells !== null;
  });

/** Runs fn(app, arg) in the page with the main module's exports. */
export const inPage = (page, fn, arg) =>
  page.evaluate(async ({ src, arg }) => new Function("app", "arg", `return (${src})(app, arg);`)(await import("./app.js"), arg), {
    src: fn.toString(),
    arg,
  });

/** The JSON value stored under key. */
export const storedValue = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);

/** The text of the notice once it shows. */
export const toastText = (page) =>
  page.waitForFunction(() => {
    const t = document.getElementById("toast");
    return !t.hidden && t.textContent;
  }).then((handle) => handle.jsonValue());

/** Polls fn(app, arg) in the page (see inPage) until it answers true. */
export async function holds(page, fn, arg, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!(await inPage(page, fn, arg))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${fn}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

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
