// Moving a work to another table or craft on the real page: the remap of hand-edited works, the fresh
// conversion of clean ones, the choosers' contents, the legacy-table note, and a remap racing a
// scheduled conversion.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { until } from "./grid.mjs";
import { watchWorkers, posted } from "./workers.mjs";
import { stripes } from "./pictures.mjs";

const h = harness();

async function open(hash, stored) {
  const context = await h.browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: "block" });
  await context.addInitScript(watchWorkers);
  if (stored) await context.addInitScript((r) => localStorage.setItem("tovel-working", JSON.stringify(r)), stored);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(h.server.url + hash);
  await until(page, async () => {
    const { S } = await import("./app.js");
    return S.opened && S.cells !== null;
  });
  return page;
}

const inPage = (page, fn, arg) => page.evaluate(async ({ src, arg }) => new Function("app", "arg", `return (${src})(app, arg);`)(await import("./app.js"), arg), { src: fn.toString(), arg });

const working = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tovel-working")));

/** Picks a value in a chooser as the user would (the fine-tuning group may be folded). */
const choose = (page, id, value) => page.evaluate(([id, value]) => {
  const el = document.getElementById(id);
  el.value = value;
  el.dispatchEvent(new Event("change", { bubbles: true }));
}, [id, value]);

const work = (page) => inPage(page, (app) => ({
  brand: app.S.brand, craft: app.S.craft, cells: Array.from(app.S.cells), zoneDone: { ...app.S.zoneDone },
  finished: [...app.S.finished], undo: app.S.undo.length, palette: document.getElementById("palette").value,
}));

/** A hand-edited 4 × 2 work with progress on the given table, without a source picture. */
const edited = (brand, cells = [0, 5, 9, -1, 12, 5, 0, 3]) => ({
  id: "w", stage: "adjust", w: 4, h: 2, name: "手改", brand, craft: 0, cells, edited: true,
  zoneDone: { "0,0:5": true }, finished: [0], spec: { diameter: 2.6, pitch: 2.8, plate: 52 }, time: 1,
});

test("a hand-edited work moves to the nearest colours of another family; one undo brings grid, table and progress back", async () => {
  const page = await open("#adjust", edited("MARD 291"));
  const before = await work(page);
  await choose(page, "palette", "COCO 291");
  const map = await page.evaluate(async () => {
    const { palettes } = await import("./studio.js");
    return globalThis.nearest(palettes["MARD 291"], palettes["COCO 291"]);
  });
  const after = await work(page);
  assert.deepEqual(after, {
    brand: "COCO 291", craft: 0, cells: before.cells.map((v) => (v < 0 ? v : map[v])), zoneDone: {}, finished: [], undo: 1, palette: "COCO 291",
  });
  assert.equal(await page.locator("#toast").evaluate((n) => n.firstChild.textContent), "已换成 COCO 291，格子位置没变");
  assert.equal((await working(page)).brand, "COCO 291");
  await page.locator("#toast button").click();
  assert.deepEqual(await work(page), { ...before, palette: "MARD 291" });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("within one family the indices and the progress stay, and the toast names the legacy table by its name", async () => {
  const page = await open("#adjust", edited("MARD 221 · 通用"));
  const before = await work(page);
  await choose(page, "palette", "MARD 221");
  assert.deepEqual(await work(page), { ...before, brand: "MARD 221", undo: 1, palette: "MARD 221" });
  assert.equal(await page.locator("#toast").evaluate((n) => n.firstChild.textContent), "已换成 MARD 221 · 旧版，格子位置没变");
  // The same table again changes nothing and adds no undo step.
  await choose(page, "palette", "MARD 221");
  assert.equal((await work(page)).undo, 1);
  // A map that cannot be built leaves no undo step behind.
  await page.evaluate(() => (globalThis.nearest = () => { throw new Error("no colour model"); }));
  await choose(page, "palette", "COCO 291").catch(() => {});
  assert.deepEqual(await inPage(page, (app) => [app.S.brand, app.S.undo.length]), ["MARD 221", 1]);
  await page.context().close();
});

test("the craft chooser offers each craft's tables; crochet shows the ratio box; a remap to threads clears progress", async () => {
  const page = await open("#adjust", edited("MARD 221 · 通用"));
  const options = () => page.evaluate(() => Array.from(document.getElementById("palette").options, (o) => [o.value, o.textContent]));
  const beads = await options();
  assert.deepEqual(beads.map(([, text]) => text), ["MARD 221 · 旧版", "MARD 291", "COCO 291", "漫漫 278", "盼盼 289", "MARD 221 · 通用"]);
  await choose(page, "craft", "1");
  assert.deepEqual(await options(), [["DMC 常用色", "DMC 常用色"]]);
  const s = await work(page);
  assert.deepEqual([s.brand, s.craft, s.zoneDone, s.finished, s.cells.every((v) => v >= -1 && v < 50)], ["DMC 常用色", 1, {}, [], true]);
  assert.equal(await page.locator("#ratioBox").isHidden(), true);
  await choose(page, "craft", "2");
  assert.equal(await page.locator("#ratioBox").evaluate((n) => n.hidden), false);
  assert.deepEqual(await inPage(page, (app) => [app.S.craft, app.S.brand, app.S.undo.length]), [2, "DMC 常用色", 2]);
  await page.context().close();
});

test("a clean work with its picture converts again on another family, without a remap", async () => {
  const page = await open("#adjust");
  await page.waitForTimeout(300);
  const sent = (await posted(page)).length;
  await choose(page, "palette", "COCO 291");
  await until(page, async () => (await import("./app.js")).S.brand === "COCO 291");
  const last = (await posted(page)).slice(sent).find((r) => r.palette === 291);
  assert.ok(last, "a conversion on the new table");
  assert.equal(await inPage(page, (app) => app.S.undo.length), 0);
  assert.equal(await page.locator("#toast").isHidden(), true);
  await page.context().close();
});

test("a remap overtakes a slider's conversion still waiting or running", async () => {
  const page = await open("#adjust", { ...edited("MARD 291"), stage: "adjust" });
  // Give the work a source picture, so that the slider converts.
  await inPage(page, (app) => {
    app.S.source = app.sampleImage();
    document.getElementById("size").value = "52";
  });
  for (const hold of [false, true]) {
    await page.evaluate((hold) => (window.__hold = hold), hold);
    await page.evaluate(() => {
      const el = document.getElementById("bright");
      el.value = String(Number(el.value) + 5);
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    // Held: the conversion starts and its answer waits; not held: the remap comes within the wait.
    if (hold) await page.waitForTimeout(300);
    const target = hold ? "MARD 291" : "COCO 291";
    await choose(page, "palette", target);
    await page.evaluate(() => { window.__hold = false; window.__release(); });
    await page.waitForTimeout(600);
    const s = await inPage(page, (app) => ({ brand: app.S.brand, w: app.S.w, dirty: app.S.dirty }));
    assert.deepEqual(s, { brand: target, w: 4, dirty: true }, hold ? "running" : "waiting");
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the legacy-table note shows for a work on MARD 221 and goes with a choice or with keeping the old table", async () => {
  for (const how of ["keep", "choose"]) {
    const page = await open("#adjust", edited("MARD 221"));
    const note = page.locator("#paletteNote");
    assert.equal(await note.evaluate((n) => n.hidden), false);
    assert.match(await note.textContent(), /^这份旧图沿用旧版色表，换新图片时会改用通用色表。新图也用旧版$/);
    if (how === "keep") {
      await page.locator("#keepClassic").click();
      assert.equal(await page.locator("#toast").textContent(), "新图也用旧版色表");
    } else {
      await choose(page, "palette", "MARD 291");
    }
    assert.equal(await note.evaluate((n) => n.hidden), true, how);
    await page.context().close();
  }
});

test("a switch while a new picture's first grid is owed converts that picture on the new table", async () => {
  const page = await open("#adjust", edited("MARD 291"));
  await page.evaluate(() => (window.__hold = true));
  const picture = stripes(["#d03020", "#2040c0", "#f0f0e0"], { cols: 30, rows: 20, cell: 6 });
  await page.locator("#file").setInputFiles({ name: "新图.png", mimeType: "image/png", buffer: picture });
  await until(page, async () => {
    const { S } = await import("./app.js");
    return S.owed && S.src === "新图";
  });
  const id = await inPage(page, (app) => app.S.wid);
  await choose(page, "palette", "漫漫 278");
  await page.evaluate(() => {
    window.__hold = false;
    window.__release();
  });
  await until(page, async () => {
    const { S } = await import("./app.js");
    return !S.owed && S.w === 52;
  }, 5000);
  const s = await inPage(page, (app) => ({ id: app.S.wid, brand: app.S.brand, name: app.S.name, dirty: app.S.dirty, undo: app.S.undo.length }));
  assert.deepEqual(s, { id, brand: "漫漫 278", name: "新图", dirty: false, undo: 0 });
  const saved = await working(page);
  assert.deepEqual([saved.id, saved.brand, saved.w], [id, "漫漫 278", 52]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
