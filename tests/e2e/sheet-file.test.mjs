// Sheet files on the real page: saving one from the project dialog and opening it again as a new work,
// the files it refuses, a kit carried to a device without it and to one with a kit of that key, a file
// dropped on the window, an imported kit and one made in the dialog over a restart, and a save that
// does not happen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { fillStorage, firstPage, holds, inPage, openStored } from "./stored-work.mjs";
import { png } from "./pictures.mjs";

const h = harness();

const refusal = "这不是Tovel的图纸文件。照片请用「选择图片」";
const recordKeys = ["id", "stage", "at", "edited", "zoneDone", "w", "h", "name", "brand", "craft", "cells", "spec", "finished", "imageId", "area", "options", "sample", "time"];

/** A page of a fresh profile at hash with `stored` in local storage (and `init` run first), once it shows its work. */
const open = (hash = "#home", stored = {}, init) => openStored(h, hash, { record: null, stored, init });

const notice = (page) => page.locator("#toast").evaluate((n) => (n.hidden ? null : n.firstChild.textContent));
const waitNotice = (page, text) => page.waitForFunction((t) => !document.getElementById("toast").hidden && document.getElementById("toast").firstChild.textContent === t, text);
const storage = (page) => page.evaluate(() => Object.fromEntries(Object.keys(localStorage).sort().map((k) => [k, localStorage.getItem(k)])));
const offered = (page) => page.evaluate(() => [...document.getElementById("palette").options].map((o) => o.value));
const work = (page) => inPage(page, (app) => ({
  id: app.S.wid, name: app.S.name, brand: app.S.brand, craft: app.S.craft, w: app.S.w, h: app.S.h, cells: Array.from(app.S.cells),
  spec: { ...app.S.spec }, zoneDone: { ...app.S.zoneDone }, finished: [...app.S.finished], at: app.S.at, page: app.S.page, dirty: app.S.dirty,
}));

/** Chooses a file with the home page's "打开图纸" as the user would. */
async function chooseSheet(page, name, content, mimeType = "application/json") {
  if ((await inPage(page, (app) => app.S.page)) !== "home") await inPage(page, (app) => app.go("home"));
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#openFile")]);
  await chooser.setFiles({ name, mimeType, buffer: Buffer.isBuffer(content) ? content : Buffer.from(typeof content === "string" ? content : JSON.stringify(content)) });
}

/** Waits until the open work's identity is no longer `id`. */
const replaced = (page, id) => holds(page, (app, id) => app.S.wid !== id, id);

/** A 4 × 2 work on the standard table with some progress, as a stored record. */
const progressWork = (more = {}) => ({
  id: "orig", stage: "retouch", at: 0, edited: true, zoneDone: { "0,0:5": true }, w: 4, h: 2, name: "往返", brand: "MARD 221 · 通用", craft: 0,
  cells: [0, 5, 9, -1, 12, 5, 0, 3], spec: { diameter: 5, pitch: 5.5, plate: 10 }, finished: [], time: 1, ...more,
});

/** A sheet file of a work; more replaces or adds fields. */
const sheet = (more = {}) => ({ ...progressWork(), imageId: "", area: [0, 0, 1, 1], options: {}, sample: false, format: "tovel-sheet", ...more });

test("a work saved as a sheet file opens again as a new work with its grid, table, craft, board and progress", async () => {
  const page = await open("#retouch", { "tovel-working": progressWork() });
  await page.click("#project");
  await page.fill("#draftName", "  另一台  ");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#sheetSave")]);
  assert.equal(download.suggestedFilename(), "Tovel-另一台.json");
  const text = await (await download.createReadStream()).toArray().then((parts) => Buffer.concat(parts).toString("utf8"));
  await waitNotice(page, "图纸文件已保存");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  const file = JSON.parse(text);
  assert.deepEqual(Object.keys(file), [...recordKeys, "format"]);
  assert.ok(!text.includes("\n"), "no indentation");
  assert.deepEqual([file.name, file.imageId, file.sample, file.format, file.id], ["另一台", "", false, "tovel-sheet", "orig"]);
  const before = await work(page);
  assert.equal(before.name, "往返", "the open work keeps its name");

  await chooseSheet(page, "另一台.json", text);
  await replaced(page, "orig");
  const after = await work(page);
  assert.notEqual(after.id, "orig");
  assert.deepEqual(
    { ...after, id: null },
    { ...before, id: null, name: "另一台", page: "make", at: 0, dirty: true },
    "same grid, table, craft, board and progress; the page its progress leads to",
  );
  assert.equal(await page.evaluate(() => location.hash), "#make");
  const library = JSON.parse(await page.evaluate(() => localStorage.getItem("tovel-library")));
  assert.deepEqual(library.map((e) => [e.id, e.name]), [["orig", "往返"]], "the work it was written from is still in the library");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a file opens on the page its status leads to, with the reader's rules for every field", async () => {
  const page = await open();
  const cases = [
    // [what, file, what the open work shows]
    ["no beads", sheet({ cells: new Array(8).fill(-1), stage: "prep" }), { page: "retouch" }],
    ["every colour done", sheet({ finished: [0, 3, 5, 9, 12] }), { page: "export", finished: [0, 3, 5, 9, 12] }],
    ["no progress, left on prep", sheet({ stage: "prep", zoneDone: { "0,0:5": 1, "a,b:c": true } }), { page: "prep", zoneDone: {} }],
    ["an odd stage", sheet({ zoneDone: {}, stage: "export" }), { page: "retouch" }],
    ["crochet as text", sheet({ zoneDone: {}, brand: "DMC 常用色", craft: "2", cells: [0, 1, 2, -1, 3, 4, 0, 1] }), { craft: 2, brand: "DMC 常用色" }],
    ["plate 52.5", sheet({ spec: { diameter: 2.6, pitch: 2.8, plate: 52.5 } }), { spec: { diameter: 2.6, pitch: 2.8, plate: 52 } }],
    ["pitch 0.5", sheet({ spec: { diameter: 2.6, pitch: 0.5, plate: 29 } }), { spec: { diameter: 2.6, pitch: 2.8, plate: 52 } }],
    ["no specification", sheet({ spec: undefined }), { spec: { diameter: 2.6, pitch: 2.8, plate: 52 } }],
    ["no name", sheet({ name: undefined }), { name: "我的图纸" }],
    ["a long name with markup", sheet({ name: "<b>x</b>" + "长".repeat(60) }), { name: "<b>x</b>" + "长".repeat(32) }],
  ];
  for (const [what, file, want] of cases) {
    const id = (await work(page)).id;
    await chooseSheet(page, "a.json", file);
    await replaced(page, id);
    const now = await work(page);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(now[k], v, `${what}: ${k}`);
  }
  // The name goes into the page as text.
  assert.equal(await page.locator("#title").textContent(), "<b>x</b>" + "长".repeat(32));
  assert.equal(await page.locator("#title b").count(), 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a file that is no sheet file gives the one notice and changes nothing", async () => {
  const page = await open("#home", { "tovel-working": progressWork() });
  const before = await storage(page);
  const open1 = await work(page);
  const cases = [
    ["a photo", "photo.png", png(8, 8, () => [200, 30, 30, 255]), "image/png"],
    ["not JSON", "a.json", "{ not json"],
    ["a list", "a.json", "[]"],
    ["craft 4", "a.json", JSON.stringify(sheet({ craft: 4 }))],
    ["craft as the text length", "a.json", JSON.stringify(sheet({ craft: "length" }))],
    ["a cell at the table's length", "a.json", JSON.stringify(sheet({ brand: "MARD 291", cells: [0, 1, 2, 3, 4, 5, 6, 291] }))],
    ["a kit key with no kit", "a.json", JSON.stringify(sheet({ brand: "自定 Nowhere" }))],
  ];
  for (const [what, name, content, type] of cases) {
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
    await chooseSheet(page, name, content, type);
    await waitNotice(page, refusal);
    assert.deepEqual(await work(page), open1, what);
    assert.deepEqual(await storage(page), before, what);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

const travel = [["T1", "#abcdef"], ["T2", "#00ff00", "carried"], ["T3", "#123456"]];
const onKit = (more = {}) => sheet({ brand: "自定 Travel", zoneDone: {}, cells: [0, 1, 2, -1, 0, 1, 2, 0], kit: travel, ...more });

test("a kit travels in its sheet file to a device without it; a device with a kit of that key keeps its own", async () => {
  const page = await open();
  await chooseSheet(page, "kit.json", onKit());
  await holds(page, (app) => app.S.brand === "自定 Travel");
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("tovel-kits"))), { "自定 Travel": travel }, "stored exactly as carried");
  assert.ok((await offered(page)).includes("自定 Travel"));
  assert.deepEqual(await inPage(page, (app) => app.S.pal), travel);
  await page.context().close();

  const own = [["L1", "#FF0000"], ["L2", "#0000FF"]];
  const other = await open("#home", { "tovel-kits": { "自定 Travel": own } });
  const before = await storage(other);
  await chooseSheet(other, "kit.json", onKit());
  await waitNotice(other, refusal);
  assert.deepEqual(await storage(other), before, "a cell beyond the local kit is refused, the kit untouched");
  await chooseSheet(other, "kit.json", onKit({ cells: [0, 1, 1, -1, 0, 1, 0, 0] }));
  await holds(other, (app) => app.S.brand === "自定 Travel");
  assert.deepEqual(await inPage(other, (app) => app.S.pal), own);
  assert.equal(await other.evaluate(() => localStorage.getItem("tovel-kits")), before["tovel-kits"]);
  assert.deepEqual([...page.errors, ...other.errors], []);
  await other.context().close();
});

test("a kit kept from a file that then fails stays stored and is offered, the open work and its table untouched", async () => {
  const page = await open();
  const open1 = await work(page);
  const chosen = await page.inputValue("#palette");
  await chooseSheet(page, "kit.json", onKit({ craft: 9 }));
  await waitNotice(page, refusal);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("tovel-kits"))), { "自定 Travel": travel });
  assert.deepEqual(await work(page), open1);
  assert.equal((await offered(page)).at(-1), "自定 Travel");
  assert.equal(await page.inputValue("#palette"), chosen);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a kit that storage cannot take stops the reading: the notice of the full storage, nothing opened or offered", async () => {
  const page = await open();
  const open1 = await work(page);
  await page.evaluate(fillStorage);
  await chooseSheet(page, "kit.json", onKit());
  await waitNotice(page, "本机空间不足，请先删掉几幅旧作品");
  assert.deepEqual(await work(page), open1);
  assert.equal(await page.evaluate(() => localStorage.getItem("tovel-kits")), null);
  assert.ok(!(await offered(page)).includes("自定 Travel"));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a .json file dropped on the window opens as a sheet file", async () => {
  const page = await open("#prep");
  const id = (await work(page)).id;
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], "Dropped.JSON", { type: "" }));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, JSON.stringify(sheet({ name: "拖进来的" })));
  await replaced(page, id);
  assert.deepEqual([(await work(page)).name, (await work(page)).page], ["拖进来的", "make"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("an imported kit and one made in the dialog both survive a restart, and works on either open", async () => {
  const page = await open();
  await chooseSheet(page, "kit.json", onKit({ name: "带来的" }));
  await holds(page, (app) => app.S.brand === "自定 Travel");
  // The sample files the imported work into the library; a kit made now moves the sample onto it.
  await inPage(page, (app) => app.openSample());
  await holds(page, (app) => app.S.name === "草莓兔兔");
  await page.click("#more summary");
  await page.click("#sets");
  await page.fill("#kitName", "Made");
  await page.fill("#kitData", "M1 #FFFFFF\nM2 #000000\nM3 #FF0000");
  await page.click("#kitSave");
  await holds(page, (app) => app.S.brand === "自定 Made");
  await page.reload();
  await firstPage(page);
  assert.deepEqual((await offered(page)).slice(-2), ["自定 Travel", "自定 Made"]);
  assert.equal((await work(page)).brand, "自定 Made");
  await page.click("[data-go=home]");
  await page.getByText("带来的").click();
  await holds(page, (app) => app.S.name === "带来的");
  assert.equal((await work(page)).brand, "自定 Travel");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a sheet file the host does not save says so and keeps the dialog open", async () => {
  const init = () => {
    window.answers = [async () => false, async () => { throw new Error("磁盘已满"); }, async () => true];
    window.saves = [];
    window.nativeBridge = { call: (method, ext, data) => (method === "Studio.Save" ? (window.saves.push([ext, data]), window.answers.shift()()) : Promise.resolve(null)) };
  };
  const page = await open("#retouch", { "tovel-working": onKit(), "tovel-kits": { "自定 Travel": travel } }, init);
  await page.click("#project");
  for (const text of ["没有保存，请重试", "没有保存，请重试", "图纸文件已保存"]) {
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
    await page.click("#sheetSave");
    await waitNotice(page, text);
  }
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  const [ext, data] = (await page.evaluate(() => window.saves)).at(-1);
  const file = JSON.parse(Buffer.from(data, "base64").toString("utf8"));
  assert.equal(ext, "json");
  assert.deepEqual(file.kit, travel, "the kit goes with a work on it");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("an Android client offers no sheet file in the project dialog", async () => {
  const page = await open("#retouch", {}, () => { window.TovelAndroid = { save: () => "true" }; });
  await page.click("#project");
  await page.waitForSelector("#duplicate");
  assert.equal(await page.locator("#sheetSave").count(), 0);
  assert.equal(await page.locator("#body p.small").textContent(), "副本留在这台设备上，可以放心试改。");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a sheet file dropped while a dialog of the open work is up closes it, so nothing in it acts on the new work", async () => {
  const page = await open("#home", { "tovel-library": [progressWork({ id: "old", name: "旧的" })] });
  await page.click("#allWorks");
  await page.waitForSelector("#workList");
  const id = (await work(page)).id;
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], "into-dialog.json", { type: "application/json" }));
    const modal = document.getElementById("modal");
    modal.dispatchEvent(new DragEvent("dragenter", { dataTransfer: dt, bubbles: true, cancelable: true }));
    document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, JSON.stringify(sheet({ name: "拖进对话框的" })));
  await replaced(page, id);
  assert.deepEqual([(await work(page)).name, (await work(page)).page], ["拖进对话框的", "make"]);
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
