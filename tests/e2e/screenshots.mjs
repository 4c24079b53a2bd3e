// Screenshots of the frame in the wide (1280 × 800) and narrow (390 × 844) layouts on each page, for
// looking at by eye. Writes build/screens/<layout>-<page>.png. Run: node tests/e2e/screenshots.mjs
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launch, openPage } from "./browser.mjs";
import { serve } from "./serve.mjs";
import { withGrid } from "./grid.mjs";

const folder = fileURLToPath(new URL("../../build/screens/", import.meta.url));
mkdirSync(folder, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  for (const [layout, width, height] of [["wide", 1280, 800], ["narrow", 390, 844]]) {
    const page = await openPage(browser, server.url, width, height);
    await page.screenshot({ path: `${folder}${layout}-home.png` });
    await withGrid(page);
    for (const name of ["adjust", "retouch", "prep", "make", "export"]) {
      await page.evaluate(async (n) => (await import("./app.js")).go(n), name);
      await page.screenshot({ path: `${folder}${layout}-${name}.png` });
    }
    if (page.errors.length) console.error(page.errors.join("\n"));
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`screenshots in ${folder}`);
