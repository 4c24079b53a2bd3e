// Gives the open work a grid from inside the page (the page's main module exports its state).

/** Installs a w × h grid filled with colour 0 (or empty when fill is −1) and shows the first page. */
export async function withGrid(page, { w = 29, h = 29, fill = 0 } = {}) {
  await page.waitForFunction(() => document.querySelector("#back svg"));
  await page.evaluate(
    async ({ w, h, fill }) => {
      const app = await import("./app.js");
      app.S.w = w;
      app.S.h = h;
      app.S.cells = new Int16Array(w * h).fill(fill);
      app.S.counts = fill < 0 ? [] : [[fill, w * h]];
      if (!app.S.opened) app.opening();
    },
    { w, h, fill },
  );
}
