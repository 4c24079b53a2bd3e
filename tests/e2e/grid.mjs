// Gives the open work a grid from inside the page (the page's main module exports its state).

/** Waits for start-up, then installs a w × h grid of colour fill (−1: empty) and shows the first page. */
export async function withGrid(page, { w = 29, h = 29, fill = 0 } = {}) {
  // Once the sample's conversion exists, let it answer first so that it cannot replace our grid.
  await until(page, async () => {
    const app = await import("./app.js");
    return app.S.opened || app.emptyHooks().includes("generate");
  });
  const install = () =>
    page.evaluate(
      async ({ w, h, fill }) => {
        const app = await import("./app.js");
        const studio = await import("./studio.js");
        clearTimeout(app.S.pending); // a re-conversion scheduled at start-up
        app.hooks.endConversion(); // and one already running must not replace the test grid
        app.S.pal = studio.palettes[app.S.brand];
        app.S.w = w;
        app.S.h = h;
        app.S.cells = window.testGrid = new Int16Array(w * h).fill(fill);
        app.S.counts = fill < 0 ? [] : [[fill, w * h]];
        if (!app.S.opened) app.opening();
      },
      { w, h, fill },
    );
  // A conversion that was already running when the grid went in may still answer: put the grid back.
  for (let i = 0; i < 5; i++) {
    await install();
    await page.waitForTimeout(250);
    if (await page.evaluate(async () => (await import("./app.js")).S.cells === window.testGrid)) return;
  }
  throw new Error("the test grid keeps being replaced");
}

/**
 * Polls an async condition in the page (waitForFunction does not wait for a promise) until it holds.
 */
export async function until(page, condition, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(condition))) {
    if (Date.now() > end) throw new Error("timed out waiting for the page");
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Calls a function exported by the page's main module. */
export function call(page, name, ...args) {
  return page.evaluate(async ({ name, args }) => (await import("./app.js"))[name](...args), { name, args });
}

/** The bounding box of the first element matching selector, or null when it is not rendered. */
export function box(page, selector) {
  return page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el || !el.getClientRects().length) return null;
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
  }, selector);
}

/** Computed style properties of the first element matching selector. */
export function styles(page, selector, ...props) {
  return page.evaluate(
    ({ s, props }) => {
      const cs = getComputedStyle(document.querySelector(s));
      return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]));
    },
    { s: selector, props },
  );
}
