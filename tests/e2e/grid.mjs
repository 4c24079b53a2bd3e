// Gives the open work a grid from inside the page (the page's main module exports its state).

/** Waits for start-up, then installs a w × h grid of colour fill (−1: empty) and shows the first page. */
export async function withGrid(page, { w = 29, h = 29, fill = 0 } = {}) {
  // Once the sample's conversion exists, let it answer first so that it cannot replace our grid.
  await page.waitForFunction(async () => {
    const app = await import("./app.js");
    return app.S.opened || app.emptyHooks().includes("generate");
  }, null, { timeout: 15000 });
  await page.evaluate(
    async ({ w, h, fill }) => {
      const app = await import("./app.js");
      const studio = await import("./studio.js");
      app.S.pal = studio.palettes[app.S.brand];
      app.S.job += 1; // like a restore: a conversion still running answers too late
      app.S.w = w;
      app.S.h = h;
      app.S.cells = new Int16Array(w * h).fill(fill);
      app.S.counts = fill < 0 ? [] : [[fill, w * h]];
      if (!app.S.opened) app.opening();
    },
    { w, h, fill },
  );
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
