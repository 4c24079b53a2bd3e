// Works that last, on the real page: the working copy across a restart, what start-up opens from
// stored copies that are invalid, odd or from earlier versions, a full storage, the Android journal,
// the stored source picture, and discarding pictures nothing refers to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { until } from "./grid.mjs";
import { png } from "./pictures.mjs";
import { fillStorage } from "./stored-work.mjs";

const h = harness();

const androidAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36";

/** A page of a fresh browser profile, with stored values put in before the page's scripts run. */
async function open(hash = "", { stored = {}, userAgent } = {}) {
  const context = await h.browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: "block", userAgent });
  // Only on the first load: a reload must see what the page itself stored.
  await context.addInitScript((values) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(values)) localStorage.setItem(k, typeof v === "string" ? v : JSON.stringify(v));
  }, stored);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(h.server.url + hash);
  await ready(page);
  return page;
}

/** Waits until the first page is shown with a grid. */
const ready = (page) => until(page, async () => {
  const { S } = await import("./app.js");
  return S.opened && S.cells !== null;
});

/** Runs fn(app, arg) in the page with the main module's exports. */
const inPage = (page, fn, arg) => page.evaluate(async ({ src, arg }) => new Function("app", "arg", `return (${src})(app, arg);`)(await import("./app.js"), arg), { src: fn.toString(), arg });

const working = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tovel-working")));

/** A valid 2 × 2 record on the standard bead table; more replaces fields. */
const record = (more = {}) => ({ id: "stored1", stage: "retouch", w: 2, h: 2, name: "存着的", brand: "MARD 221 · 通用", craft: 0, cells: [0, 1, 2, -1], edited: true, time: 1000, ...more });

test("a restart opens the working copy: same identity, the record's keys in order, the grid and the step", async () => {
  const page = await open("#retouch");
  const box = await page.locator("#board").boundingBox();
  const unit = await inPage(page, (app) => app.S.unit);
  // The corner cell of the sample is empty: the pencil gives it the ink.
  await page.mouse.click(box.x + 0.5 * unit, box.y + 0.5 * unit);
  const open1 = await inPage(page, (app) => ({ id: app.S.wid, cells: Array.from(app.S.cells), dirty: app.S.dirty }));
  assert.equal(open1.dirty, true);
  const stored = await working(page);
  assert.deepEqual(Object.keys(stored), ["id", "stage", "at", "edited", "zoneDone", "w", "h", "name", "brand", "craft", "cells",
    "spec", "finished", "imageId", "area", "options", "sample", "time"]);
  assert.deepEqual(stored.cells, open1.cells);
  assert.equal(await page.locator("#saved").textContent(), "已自动保存在本机");
  await page.reload();
  await ready(page);
  const open2 = await inPage(page, (app) => ({ id: app.S.wid, cells: Array.from(app.S.cells), dirty: app.S.dirty, step: app.S.step, page: app.S.page, source: !!app.S.source }));
  assert.deepEqual(open2, { id: open1.id, cells: open1.cells, dirty: true, step: "retouch", page: "retouch", source: true });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("invalid stored copies fall back to a fresh conversion of the sample", async () => {
  const cases = [
    ["a working copy with one cell too many", { "tovel-working": record({ cells: [0, 1, 2, -1, 0] }) }],
    ["an unreadable working copy and an invalid draft", { "tovel-working": "{oops", "tovel-draft": record({ brand: "constructor" }) }],
    ["an untouched copy of an earlier sample", { "tovel-working": record({ sample: true, edited: false }) }],
    ["a library that is no list", { "tovel-library": { a: 1 }, "tovel-working": "[]" }],
  ];
  for (const [what, stored] of cases) {
    const page = await open("", { stored });
    const s = await inPage(page, (app) => ({ name: app.S.name, w: app.S.w, h: app.S.h, sample: !!app.S.source && app.S.src === null, page: app.S.page }));
    assert.deepEqual(s, { name: "草莓兔兔", w: 52, h: 52, sample: true, page: "home" }, what);
    const saved = await working(page);
    assert.equal(saved.sample, 2, what);
    assert.equal(await inPage(page, (app) => app.valid(JSON.parse(localStorage.getItem("tovel-working")))), true, what);
    assert.deepEqual(page.errors, [], what);
    await page.context().close();
  }
});

test("the earlier versions' draft is filed once and opened as that library entry", async () => {
  const draft = { w: 2, h: 2, name: "旧草稿", brand: "MARD 221", cells: [5, 5, -1, 7], stage: "prep", edited: true, time: 7 };
  const page = await open("", { stored: { "tovel-draft": draft } });
  const library = () => page.evaluate(() => JSON.parse(localStorage.getItem("tovel-library")));
  const first = await library();
  assert.equal(first.length, 1);
  const id = first[0].id;
  assert.match(id, /^[0-9a-z]+$/);
  const s = await inPage(page, (app) => ({ id: app.S.wid, name: app.S.name, plate: app.S.spec.plate, brand: app.S.brand, note: !document.getElementById("paletteNote").hidden }));
  assert.deepEqual(s, { id, name: "旧草稿", plate: 29, brand: "MARD 221", note: true });
  // A later start whose working copy is no longer valid opens the same entry again.
  await page.evaluate(() => localStorage.setItem("tovel-working", "{}"));
  await page.reload();
  await ready(page);
  assert.equal(await inPage(page, (app) => app.S.wid), id);
  await inPage(page, (app) => app.openSample());
  const filed = await library();
  assert.deepEqual(filed.map((e) => e.id), [id]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a stored record with a bad board specification or odd field types opens with defaults", async () => {
  const odd = record({
    spec: { diameter: 2.6, pitch: 2.8, plate: "52" }, finished: 3, zoneDone: [true], name: { x: 1 }, stage: 7, at: "x",
    area: "all", options: { method: 5, protect: "yes", strength: "70" }, craft: "x", imageId: 9, edited: "no", sample: "2",
  });
  const page = await open("#prep", { stored: { "tovel-working": odd } });
  const s = await inPage(page, (app) => ({
    spec: app.S.spec, finished: app.S.finished.size, zoneDone: app.S.zoneDone, name: app.S.name, step: app.S.step, at: app.S.at,
    area: app.S.area, craft: app.S.craft, imageId: app.S.imageId, dirty: app.S.dirty, source: app.S.source,
    method: document.getElementById("method").value, protect: document.getElementById("protect").checked,
    strength: document.getElementById("strength").value, id: app.S.wid, page: app.S.page,
  }));
  assert.deepEqual(s, {
    spec: { diameter: 2.6, pitch: 2.8, plate: 52 }, finished: 0, zoneDone: {}, name: "我的图纸", step: "prep", at: 0,
    area: [0, 0, 1, 1], craft: 0, imageId: "", dirty: true, source: null, method: "cartoon", protect: true, strength: "70",
    id: "stored1", page: "prep",
  });
  const saved = await working(page);
  assert.deepEqual([saved.spec.plate, saved.finished, saved.name, saved.stage], [52, [], "我的图纸", "prep"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a full storage: the status line and the notice say so, the stored copy stays, and filing asks first", async () => {
  const page = await open("#retouch");
  const before = await working(page);
  await page.evaluate(fillStorage);
  await inPage(page, (app) => {
    app.S.name = "改过名字的作品".repeat(5);
    app.S.dirty = true;
    app.persist();
  });
  assert.equal(await page.locator("#saved").textContent(), "空间不足，保存失败");
  assert.equal(await page.locator("#toast").textContent(), "本机空间不足，请先删掉几幅旧作品");
  assert.deepEqual(await working(page), before, "the previous working copy stays");
  // Opening the sample would replace the open work, which cannot be filed: the user is asked.
  const asked = [];
  page.on("dialog", (d) => {
    asked.push(d.message());
    if (asked.length === 1) d.dismiss();
    else d.accept();
  });
  const id = await inPage(page, (app) => app.S.wid);
  await inPage(page, (app) => app.openSample());
  assert.deepEqual(asked, ["本机空间不够，当前作品存不下。继续会丢掉它，确定继续吗？"]);
  assert.deepEqual(await inPage(page, (app) => [app.S.wid, app.S.name.slice(0, 7), app.S.page]), [id, "改过名字的作品", "retouch"]);
  await inPage(page, (app) => app.openSample());
  assert.equal(asked.length, 2);
  assert.notEqual(await inPage(page, (app) => app.S.wid), id);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("on Android the journal copy is saved after every change and wins at start-up when newer", async () => {
  const page = await open("#retouch", { userAgent: androidAgent });
  const journal = () => inPage(page, async (app) => (await app.original("tovel-working")) || null);
  await until(page, () => document.getElementById("saved").textContent === "已自动保存在本机");
  assert.deepEqual(await journal(), await working(page));
  // Local storage is full: the journal still keeps the change, and the next start opens it.
  await page.evaluate(fillStorage);
  const status = await inPage(page, (app) => {
    app.S.name = "安卓上改的名字".repeat(5);
    app.persist();
    return document.getElementById("saved").textContent;
  });
  assert.equal(status, "正在保存…");
  await until(page, () => document.getElementById("saved").textContent === "已自动保存在本机");
  assert.equal((await journal()).name, "安卓上改的名字".repeat(5));
  assert.notEqual((await working(page)).name, "安卓上改的名字".repeat(5));
  await page.reload();
  await ready(page);
  assert.equal(await inPage(page, (app) => app.S.name), "安卓上改的名字".repeat(5));
  // An older journal gives way to the working copy.
  await page.evaluate(() => { for (const k of Object.keys(localStorage)) if (k.startsWith("filler")) localStorage.removeItem(k); });
  await inPage(page, async (app) => {
    const j = await app.original("tovel-working");
    localStorage.setItem("tovel-working", JSON.stringify({ ...j, name: "本地的", time: j.time + 1 }));
  });
  await page.reload();
  await ready(page);
  assert.equal(await inPage(page, (app) => app.S.name), "本地的");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the stored picture comes back as the source; a missing or broken one leaves the grid and says so", async () => {
  const picture = Array.from(png(8, 8, (x) => (x < 4 ? [255, 0, 0, 255] : [0, 0, 255, 255])));
  const cases = [
    ["a stored picture", "png", null],
    ["no stored picture", "none", "本机找不到原图，图纸不受影响"],
    ["a stored file that is no picture", "text", "原图读取失败，图纸不受影响"],
  ];
  for (const [what, kind, notice] of cases) {
    const page = await open("#adjust", { stored: { "tovel-working": record({ imageId: "17-0.5", stage: "adjust", name: "红蓝" }) } });
    await inPage(page, async (app, { kind, picture }) => {
      if (kind === "png") await app.original("17-0.5", new Blob([new Uint8Array(picture)], { type: "image/png" }));
      if (kind === "text") await app.original("17-0.5", new Blob(["not a picture"], { type: "text/plain" }));
    }, { kind, picture });
    const cells = await inPage(page, (app) => Array.from(app.S.cells));
    await page.reload();
    await ready(page);
    if (notice) {
      await until(page, (n) => !document.getElementById("toast").hidden, 5000);
      assert.equal(await page.locator("#toast").textContent(), notice, what);
      assert.equal(await inPage(page, (app) => app.S.source), null, what);
    } else {
      await until(page, async () => !!(await import("./app.js")).S.source);
      const s = await inPage(page, (app) => ({ src: app.S.src, w: app.S.source.width, thumb: document.getElementById("thumb").src.startsWith("blob:"), row: !document.getElementById("pictureRow").hidden }));
      assert.deepEqual(s, { src: "红蓝", w: 8, thumb: true, row: true }, what);
    }
    assert.deepEqual(await inPage(page, (app) => Array.from(app.S.cells)), cells, what);
    assert.deepEqual(page.errors, [], what);
    await page.context().close();
  }
});

test("a picture is deleted only when neither the open work nor a stored work refers to it", async () => {
  const page = await open("#retouch");
  const kept = await inPage(page, async (app) => {
    for (const id of ["open", "working", "filed", "loose"]) await app.original(id, new Blob([id]));
    // The stored working copy is stale (as after a failed save): it still names an older picture.
    localStorage.setItem("tovel-working", JSON.stringify({ ...JSON.parse(localStorage.getItem("tovel-working")), imageId: "working" }));
    localStorage.setItem("tovel-library", JSON.stringify([{ id: "x", imageId: "filed" }, null]));
    app.S.imageId = "open";
    for (const id of ["open", "working", "filed", "loose", ""]) app.discardImage(id);
    await new Promise((r) => setTimeout(r, 300));
    const out = {};
    for (const id of ["open", "working", "filed", "loose"]) out[id] = !!(await app.original(id));
    return out;
  });
  assert.deepEqual(kept, { open: true, working: true, filed: true, loose: false });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("restore refuses an invalid record with its notice and leaves the open work as it was", async () => {
  const page = await open("#retouch", { stored: { "tovel-working": record() } });
  const openWork = () => inPage(page, (app) => ({ id: app.S.wid, cells: Array.from(app.S.cells), brand: app.S.brand, working: localStorage.getItem("tovel-working") }));
  const before = await openWork();
  const cases = [
    ["an index equal to the palette's length", record({ id: "x", cells: [0, 1, 221, -1] })],
    ["a fractional index", record({ id: "x", cells: [0, 1, 0.5, -1] })],
    ["one cell too many", record({ id: "x", cells: [0, 1, 2, -1, 0] })],
    ["one cell too few", record({ id: "x", cells: [0, 1, 2] })],
    ["a custom kit this device does not have", record({ id: "x", brand: "自定 没有的套装" })],
  ];
  for (const [what, r] of cases) {
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
    assert.equal(await inPage(page, (app, r) => app.restore(r), r), false, what);
    assert.equal(await page.locator("#toast").textContent(), "这份图纸打不开，当前作品没有变", what);
    assert.deepEqual(await openWork(), before, what);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a thumbnail of a picture taken in is released when a stored work is restored", async () => {
  const page = await open("#adjust");
  const picture = png(8, 8, (x) => (x < 4 ? [255, 0, 0, 255] : [0, 0, 255, 255]));
  await page.locator("#file").setInputFiles({ name: "缩略.png", mimeType: "image/png", buffer: Buffer.from(picture) });
  await until(page, async () => (await import("./app.js")).S.src === "缩略");
  const address = await page.locator("#thumb").getAttribute("src");
  assert.match(address, /^blob:/);
  await inPage(page, (app, r) => app.restore(r), record({ id: "other", stage: "adjust" }));
  const after = await page.evaluate(async (a) => ({
    shown: document.getElementById("thumb").getAttribute("src"),
    live: await fetch(a).then(() => true, () => false),
  }), address);
  assert.deepEqual(after, { shown: null, live: false });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a stored picture that fails to decode speaks only while its work is still open", async () => {
  const cases = [
    ["its work still open", false, "原图读取失败，图纸不受影响"],
    ["another work opened meanwhile", true, null],
  ];
  for (const [what, another, notice] of cases) {
    const page = await open("#adjust", { stored: { "tovel-working": record({ imageId: "17-0.5", stage: "adjust" }) } });
    await inPage(page, (app) => app.original("17-0.5", new Blob(["not a picture"], { type: "text/plain" })));
    // From the reload on, a decoding waits until the test lets it fail.
    await page.context().addInitScript(() => {
      window.__fail = [];
      globalThis.createImageBitmap = () => new Promise((_, fail) => window.__fail.push(() => fail(new Error("undecodable"))));
    });
    await page.reload();
    await ready(page);
    await page.waitForFunction(() => window.__fail.length === 1);
    if (another) await inPage(page, (app, r) => app.restore(r), record({ id: "other" }));
    await page.evaluate(() => {
      window.__fail[0]();
      return new Promise((done) => setTimeout(done, 0));
    });
    const shown = await page.evaluate(() => {
      const t = document.getElementById("toast");
      return t.hidden ? null : t.textContent;
    });
    assert.equal(shown, notice, what);
    assert.deepEqual(page.errors, [], what);
    await page.context().close();
  }
});

test("on Android a journal that cannot be written leaves the status saying what was kept", async () => {
  const page = await open("#retouch", { userAgent: androidAgent });
  await page.context().addInitScript(() => {
    Object.defineProperty(window, "indexedDB", { value: { open() { throw new Error("no picture store"); } } });
  });
  await page.reload();
  await ready(page);
  // The start-up read of the journal failed too, and counted as none: the working copy opened.
  await until(page, () => document.getElementById("saved").textContent === "已保存 · 请正常退出");
  await page.evaluate(fillStorage);
  await inPage(page, (app) => {
    app.S.name = "存不下的名字".repeat(8);
    app.persist();
  });
  await until(page, () => document.getElementById("saved").textContent === "空间不足，保存失败");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
