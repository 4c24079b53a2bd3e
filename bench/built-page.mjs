// What the page benchmarks share: the built page (build/frontend) served on loopback and opened in
// headless Chromium, and the median of a list of timings.
import { launch } from "../tests/e2e/browser.mjs";
import { serve } from "../tests/e2e/serve.mjs";

export const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

/** Opens the built page at `hash` in a 1280 × 800 window; page errors are printed as they come. */
export async function openBuiltPage(hash = "") {
  const server = await serve();
  const browser = await launch();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(`${server.url}${hash}`);
  return { server, browser, page };
}
