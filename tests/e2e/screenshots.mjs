// Screenshots of every page with the sample work, wide (1280 × 800), short (1280 × 480) and narrow
// (390 × 844), for looking at by eye: build/screens/<layout>-<page>.png. Run: node tests/e2e/screenshots.mjs
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launch } from "./browser.mjs";
import { call, until } from "./grid.mjs";
import { serve } from "./serve.mjs";

export const layouts = [["wide", 1280, 800], ["short", 1280, 480], ["narrow", 390, 844]];
export const shotPages = ["home", "adjust", "retouch", "prep", "make", "export"];

/** Writes the screenshots into folder; answers their paths and the page errors seen. */
export async function takeScreenshots(folder = fileURLToPath(new URL("../../build/screens/", import.meta.url))) {
  mkdirSync(folder, { recursive: true });
  const server = await serve();
  const browser = await launch();
  const files = [];
  const errors = [];
  try {
    for (const [layout, width, height] of layouts) {
      const context = await browser.newContext({ viewport: { width, height } });
      const page = await context.newPage();
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(server.url);
      await until(page, async () => (await import("./app.js")).S.opened);
      for (const name of shotPages) {
        await call(page, "go", name);
        const path = `${folder}/${layout}-${name}.png`;
        await page.screenshot({ path });
        files.push(path);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return { files, errors };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { files, errors } = await takeScreenshots();
  if (errors.length) console.error(errors.join("\n"));
  console.log(files.join("\n"));
}
