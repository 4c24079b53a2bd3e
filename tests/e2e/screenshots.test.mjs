import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { layouts, shotPages, takeScreenshots } from "./screenshots.mjs";

test("the screenshot step writes every page in both layouts without page errors", async () => {
  const folder = mkdtempSync(join(tmpdir(), "tovel-screens-"));
  try {
    const { files, errors } = await takeScreenshots(folder);
    assert.deepEqual(errors, []);
    assert.equal(files.length, layouts.length * shotPages.length);
    for (const [layout, width, height] of layouts) {
      const png = readFileSync(join(folder, `${layout}-home.png`));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [width, height]);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
