// One server and one browser per test file.
import { after, before } from "node:test";
import { launch } from "./browser.mjs";
import { serve } from "./serve.mjs";

export function harness() {
  const h = { browser: null, server: null, pages: [] };
  before(async () => {
    h.server = await serve();
    h.browser = await launch();
  });
  after(async () => {
    await h.browser?.close();
    await h.server?.close();
  });
  /** A fresh page at a viewport, optionally at an address hash, with a fake clock or a script run first. */
  h.open = async (width = 1280, height = 800, { hash = "", clock = false, init } = {}) => {
    // The offline worker would cache and serve the page in every test; its own tests allow it.
    const context = await h.browser.newContext({ viewport: { width, height }, serviceWorkers: "block" });
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    page.errors = [];
    page.on("pageerror", (e) => page.errors.push(e.message));
    if (clock) await page.clock.install();
    await page.goto(h.server.url + hash);
    await page.waitForFunction(() => document.querySelector("#back svg"));
    // From here on, time moves only when the test says so.
    if (clock) await pauseSoon(page);
    return page;
  };
  return h;
}

// Pauses the fake clock a little ahead of the page's time; on a loaded machine the page's time can pass
// that point before the pause arrives, so try again from the page's new time.
async function pauseSoon(page) {
  for (let attempt = 0; ; attempt++) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 2000);
      return;
    } catch (e) {
      if (attempt === 4 || !/to the past/.test(String(e))) throw e;
    }
  }
}
