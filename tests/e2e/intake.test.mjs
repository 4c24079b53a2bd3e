// Starting new works on the real page with the real engine: a chosen or dropped picture with its
// backdrop test, the crop dialog, the blank board, lettering and the QR start, refusals that leave the
// open work as it was, the picture kept over a restart, and drops while a dialog is open or too early.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";
import { harness } from "./harness.mjs";
import { png } from "./pictures.mjs";
import { watchWorkers, posted } from "./workers.mjs";
import { openStored, storedWork } from "./stored-work.mjs";

const h = harness();

const state = (page, pick, arg) =>
  page.evaluate(async ({ src, arg }) => new Function("S", "arg", `return (${src})(S, arg);`)((await import("./app.js")).S, arg), {
    src: pick.toString(),
    arg,
  });

/** Polls pick(S, arg) in the page until it holds (at most 15 s). */
async function until(page, pick, arg) {
  const end = Date.now() + 15000;
  while (!(await state(page, pick, arg))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${pick}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

/** Waits until pick(S, arg) holds and no new work's grid is still owed. */
const settled = (page, pick, arg) =>
  until(page, (S, { src, arg }) => !S.owed && new Function("S", "arg", `return (${src})(S, arg);`)(S, arg), { src: pick.toString(), arg });

// Before the page's scripts: the worker watch, and a log of the picture store's puts and deletes.
const watches = `(${watchWorkers})();
window.__store = [];
for (const verb of ["put", "delete"]) {
  const real = IDBObjectStore.prototype[verb];
  IDBObjectStore.prototype[verb] = function (...args) {
    window.__store.push([verb, verb === "put" ? args[1] : args[0]]);
    return real.apply(this, args);
  };
}`;

/** A fresh page with the watches (and `extra` script) run before the page's own scripts. */
const watched = (width, height, extra = "") => h.open(width, height, { init: watches + extra });

async function opened(width = 1280, height = 800) {
  const page = await watched(width, height);
  await until(page, (S) => S.opened);
  return page;
}

const choose = (page, name, buffer, mimeType = "image/png") => page.locator("#file").setInputFiles({ name, mimeType, buffer });
const toastText = (page) => page.waitForFunction(() => !document.getElementById("toast").hidden && document.getElementById("toast").textContent);
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

/** The keys of the picture store. */
const pictureKeys = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("tovel-images", 1);
        open.onupgradeneeded = () => open.result.createObjectStore("photos");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const keys = db.transaction("photos").objectStore("photos").getAllKeys();
          keys.onsuccess = () => {
            db.close();
            resolve(keys.result.filter((k) => k !== "tovel-working").sort());
          };
        };
      }),
  );

/** Dispatches a drag event of `type` carrying the files ({name, type, bytes}) or a text on the page. */
const drag = (page, type, { files = [], text = null, at = "body" } = {}) =>
  page.evaluate(
    ({ type, files, text, at }) => {
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(new File([new Uint8Array(f.bytes)], f.name, { type: f.type }));
      if (text !== null) dt.setData("text/plain", text);
      const e = new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true });
      document.querySelector(at).dispatchEvent(e);
      return e.defaultPrevented;
    },
    { type, files: files.map((f) => ({ ...f, bytes: Array.from(f.bytes) })), text, at },
  );

const drop = (page, files, at) => drag(page, "drop", { files, at });

// A red square on a white backdrop; a picture whose rim no corner colour rules.
const onWhite = (w = 120, h = 90) => png(w, h, (x, y) => (x > w / 4 && x < (3 * w) / 4 && y > h / 4 && y < (3 * h) / 4 ? [210, 40, 40, 255] : [255, 255, 255, 255]));
const fullFrame = (w = 120, h = 90) => png(w, h, (x, y) => [(x * 2) % 256, (y * 3) % 256, ((x + y) * 5) % 256, 255]);

test("a picture on a plain backdrop converts with background removal on; a full-frame one with it off; each start files the work before", async () => {
  const page = await opened();
  const cases = [
    // [file name, picture, work name, removal]
    ["<img src=x onerror=alert(1)>.png", onWhite(), "<img src=x onerror=alert(1)>", true],
    ["full frame.png", fullFrame(), "full frame", false],
  ];
  const ids = [];
  for (const [file, picture, name, removal] of cases) {
    const before = await state(page, (S) => S.wid);
    await choose(page, file, picture);
    await settled(page, (S, n) => S.name === n && S.cells.length === 52 * 39, name);
    const work = await state(page, (S) => ({ wid: S.wid, imageId: S.imageId, step: S.step, page: S.page, area: S.area, w: S.w, h: S.h, empty: Array.from(S.cells).filter((c) => c < 0).length }));
    assert.notEqual(work.wid, before);
    assert.deepEqual([work.step, work.page, work.area, work.w, work.h], ["adjust", "adjust", [0, 0, 1, 1], 52, 39]);
    assert.match(work.imageId, /^\d+-0\.\d+$/);
    assert.equal(await page.isChecked("#remove"), removal, file);
    const sent = (await posted(page)).filter((r) => r.w === 52 && r.h === 39).pop();
    assert.equal(sent.remove, removal);
    // Removal takes the white backdrop away; a full-frame picture keeps every cell.
    assert.equal(work.empty > 52 * 39 * 0.5, removal, `${file}: ${work.empty} empty cells`);
    // The name goes into the page as text.
    assert.equal(await page.textContent("#title"), name);
    assert.equal(await page.locator("#bar img[src=x]").count(), 0);
    assert.equal(JSON.parse(await stored(page, "tovel-working")).id, work.wid);
    ids.push(work);
  }
  // The second picture filed the first into the library, picture and all; both pictures are kept.
  const library = JSON.parse(await stored(page, "tovel-library"));
  assert.deepEqual(library.map((e) => [e.id, e.name, e.imageId]), [[ids[0].wid, cases[0][2], ids[0].imageId]]);
  const want = ids.map((w) => w.imageId).sort();
  await until(page, () => window.__store.length === 2);
  assert.deepEqual(await pictureKeys(page), want);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("while the legacy-table note shows a new picture starts on the standard table; after keeping the old table, on that one", async () => {
  const cases = [
    // [press "新图也用旧版" first, the new work's table]
    [false, "MARD 221 · 通用"],
    [true, "MARD 221"],
  ];
  for (const [keep, brand] of cases) {
    const page = await openStored(h, "#adjust", { record: storedWork({ brand: "MARD 221" }), init: watches });
    assert.equal(await page.isHidden("#paletteNote"), false);
    if (keep) await page.evaluate(() => document.getElementById("keepClassic").click());
    await choose(page, "new.png", onWhite());
    await settled(page, (S) => S.name === "new");
    assert.deepEqual(await state(page, (S) => S.brand), brand, `kept: ${keep}`);
    assert.equal(await page.inputValue("#palette"), brand);
    assert.equal(await page.isHidden("#paletteNote"), true);
    // The old work was filed on its own table.
    assert.deepEqual(JSON.parse(await stored(page, "tovel-library")).map((e) => [e.id, e.brand]), [["twoboards", "MARD 221"]]);
    await page.context().close();
  }
});

test("a picture the picture store cannot keep still starts its work, without a stored picture", async () => {
  const page = await h.open(1280, 800, {
    init: `IDBObjectStore.prototype.put = function () { throw new DOMException("full", "QuotaExceededError"); };`,
  });
  await until(page, (S) => S.opened);
  await choose(page, "unkept.png", onWhite());
  assert.equal(await (await toastText(page)).jsonValue(), "原图没能存下，图纸可以继续做");
  await settled(page, (S) => S.name === "unkept" && S.imageId === "");
  assert.deepEqual(await state(page, (S) => [S.src, S.page, !!S.source]), ["unkept", "adjust", true]);
  const working = JSON.parse(await stored(page, "tovel-working"));
  assert.deepEqual([working.name, working.imageId], ["unkept", ""]);
  await page.context().close();
});

test("a picture that cannot become a work leaves the open work exactly as it was", async () => {
  const page = await opened();
  await choose(page, "first.png", onWhite());
  await settled(page, (S) => S.name === "first");
  await until(page, (S) => window.__store.length === 1);
  await page.click("#steps [data-go=retouch]");
  const look = () =>
    Promise.all([
      state(page, (S) => ({ wid: S.wid, imageId: S.imageId, src: S.src, area: S.area, step: S.step, page: S.page, cells: Array.from(S.cells).join() })),
      stored(page, "tovel-working"),
      page.evaluate(() => [document.getElementById("palette").value, document.getElementById("size").value, document.getElementById("remove").checked]),
      pictureKeys(page),
    ]);
  const before = await look();
  const wid = before[0].wid;
  const cases = [
    // [what, file, arranged first, the notice, the open work filed first]
    ["too tall at 52 cells", () => png(10, 400, () => [20, 20, 200, 255]), null, "图片太高了，请减小宽度或裁剪", false],
    ["not a picture", () => Buffer.from("not a picture at all"), null, "图片打不开，请换成 PNG 或 JPG", false],
    [
      "the engine fails on both roads",
      () => fullFrame(),
      () => {
        window.Worker = function () {
          throw new Error("no workers");
        };
        window.convert = () => {
          throw new Error("the engine failed");
        };
      },
      "图片打不开，请换成 PNG 或 JPG",
      true,
    ],
  ];
  for (const [what, file, arrange, notice, filed] of cases) {
    if (arrange) await page.evaluate(arrange);
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
    await choose(page, "second.png", file());
    assert.equal(await (await toastText(page)).jsonValue(), notice, what);
    // A picture stored for the work that never came is deleted again.
    await until(page, () => {
      const log = window.__store;
      const puts = log.filter(([verb]) => verb === "put").slice(1);
      return puts.every(([, key]) => log.some(([verb, k]) => verb === "delete" && k === key));
    });
    assert.deepEqual(await look(), before, what);
    assert.equal(await state(page, (S) => S.owed), false);
    const library = JSON.parse((await stored(page, "tovel-library")) || "[]");
    assert.deepEqual(library.map((e) => e.id), filed ? [wid] : [], what);
  }
  assert.equal(await page.evaluate(() => location.hash), "#retouch");
  await page.context().close();
});

test("while a new picture's first grid is owed, the grid on screen is neither saved nor filed under the new identity", async () => {
  const page = await opened();
  await choose(page, "first.png", onWhite());
  await settled(page, (S) => S.name === "first");
  const first = await state(page, (S) => S.wid);
  await page.evaluate(() => (window.__hold = true));
  await choose(page, "second.png", fullFrame());
  await until(page, (S) => S.owed && S.src === "second");
  // A new working step would save the open work.
  await page.click("#steps [data-go=prep]");
  assert.equal(JSON.parse(await stored(page, "tovel-working")).id, first);
  // The home page lists the work on screen once, as it was filed.
  await page.click("#logoHome");
  const names = await page.$$eval("#works .card .name", (all) => all.map((n) => n.textContent));
  assert.deepEqual(names.filter((n) => n !== "草莓兔兔"), ["first"]);
  // A third picture before the second's grid has come: the open work was filed already.
  await choose(page, "third.png", onWhite(90, 90));
  await until(page, (S) => S.owed && S.src === "third");
  await page.evaluate(() => {
    window.__hold = false;
    window.__release();
  });
  await settled(page, (S) => S.name === "third" && S.h === 52);
  const third = await state(page, (S) => S.wid);
  assert.deepEqual(JSON.parse(await stored(page, "tovel-library")).map((e) => e.id), [first]);
  assert.equal(JSON.parse(await stored(page, "tovel-working")).id, third);
  // The second picture was never saved with a work: it is deleted; the first and third stay.
  await until(page, () => window.__store.filter(([verb]) => verb === "delete").length === 1);
  const [puts, deletes] = await page.evaluate(() => ["put", "delete"].map((v) => window.__store.filter(([verb]) => verb === v).map(([, k]) => k)));
  assert.deepEqual(deletes, [puts[1]]);
  assert.deepEqual(await pictureKeys(page), [puts[0], puts[2]].sort());
  await page.context().close();
});

test("a picture still decoding when another work starts is dropped: the work started last stays", async () => {
  // Decoding waits until the test lets it go; `__decodedAll` is set once everything the decode's answer
  // started has run.
  const page = await watched(1280, 800, `
const decode = window.createImageBitmap;
window.createImageBitmap = (...args) =>
  new Promise((resolve) => (window.__decode = () => resolve(decode(...args).finally(() => setTimeout(() => (window.__decodedAll = true))))));`);
  await until(page, (S) => S.opened);
  const starts = [
    // [what, how it starts, its name]
    ["a blank board", () => page.click("#blankStart").then(() => page.click("#blankGo")), "空白画板"],
    ["a QR code", () => page.click("#qrStart").then(() => page.fill("#qrText", "hi")).then(() => page.click("#qrGo")), "二维码"],
  ];
  for (const [what, start, name] of starts) {
    await choose(page, "slow.png", onWhite());
    await page.waitForFunction(() => !!window.__decode);
    await start();
    await until(page, (S, n) => S.name === n, name);
    const wid = await state(page, (S) => S.wid);
    await page.evaluate(() => {
      window.__decodedAll = false;
      window.__decode();
      window.__decode = null;
    });
    await page.waitForFunction(() => window.__decodedAll);
    assert.deepEqual(await state(page, (S) => [S.wid, S.name, S.src, S.owed]), [wid, name, null, false], what);
    assert.deepEqual(await page.evaluate(() => window.__store), [], what);
    await page.click("#logoHome");
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Opens the work "first", holds the engine's answers and takes a second picture in, so that its first
// grid is owed; answers the two pictures' store keys (the first work's and the owed one's).
async function owedSecond(page) {
  await choose(page, "first.png", onWhite());
  await settled(page, (S) => S.name === "first");
  await page.evaluate(() => (window.__hold = true));
  await choose(page, "second.png", fullFrame());
  await until(page, (S) => S.owed && S.src === "second");
  await until(page, () => window.__store.filter(([verb]) => verb === "put").length === 2);
  return page.evaluate(() => window.__store.filter(([verb]) => verb === "put").map(([, key]) => key));
}

const release = (page) =>
  page.evaluate(() => {
    window.__hold = false;
    window.__release();
  });

test("another work opened while a new picture's first grid is owed takes over, and that picture is forgotten", async () => {
  const cases = [
    // [road, how it opens the other work, what the open work is then]
    ["a home card", (page) => page.click("#logoHome").then(() => page.click('#works .card:has-text("first")')), "first"],
    ["the works view", (page) => page.click("#logoHome").then(() => page.click("#allWorks")).then(() => page.click('#workList button.open:has-text("first")')), "first"],
    ["the sample card", (page) => page.click("#logoHome").then(() => page.click('#works .card:has-text("草莓兔兔")')), "草莓兔兔"],
    ["a blank board", (page) => page.click("#logoHome").then(() => page.click("#blankStart")).then(() => page.click("#blankGo")), "空白画板"],
  ];
  for (const [road, open, name] of cases) {
    const page = await opened();
    const [first, second] = await owedSecond(page);
    await open(page);
    await release(page);
    await settled(page, (S, n) => S.name === n, name);
    // The second picture never became a work: no record refers to it, and it is deleted.
    await until(page, (S, key) => window.__store.some(([verb, k]) => verb === "delete" && k === key), second);
    assert.deepEqual(await pictureKeys(page), [first], road);
    const records = [JSON.parse(await stored(page, "tovel-working")), ...JSON.parse(await stored(page, "tovel-library"))];
    assert.ok(records.some((r) => r && r.imageId === first), road);
    assert.equal(await state(page, (S, key) => S.imageId === "" || S.imageId === key, first), true, road);
    await page.context().close();
  }
});

test("the crop dialog keeps five percent between opposite margins and converts the kept part", async () => {
  const page = await opened();
  await choose(page, "white.png", png(300, 200, () => [255, 255, 255, 255]));
  await settled(page, (S) => S.name === "white" && S.h === 35);
  await page.evaluate(() => (document.getElementById("more").open = true));
  const slide = (id, value) =>
    page.evaluate(([id, value]) => {
      const s = document.getElementById(id);
      s.value = String(value);
      s.dispatchEvent(new Event("input", { bubbles: true }));
      return Number(s.value);
    }, [id, value]);
  // Closing the dialog any other way changes nothing.
  await page.click("#crop");
  await slide("cropLeft", 40);
  await page.keyboard.press("Escape");
  assert.deepEqual(await state(page, (S) => S.area), [0, 0, 1, 1]);

  await page.click("#crop");
  assert.equal(await slide("cropLeft", 60), 60);
  assert.equal(await slide("cropRight", 50), 35);
  await slide("cropLeft", 10);
  await slide("cropRight", 30);
  await slide("cropTop", 20);
  // The preview veils the cut-off part of the picture only (300 × 200 fills the width at 340 px).
  const pixel = (x, y) => page.evaluate(([x, y]) => Array.from(document.getElementById("cropView").getContext("2d").getImageData(x, y, 1, 1).data), [x, y]);
  const [veiled, kept] = [await pixel(20, 150), await pixel(150, 150)];
  assert.ok(veiled[0] < 180 && kept[0] === 255, `${veiled} ${kept}`);
  assert.ok((await pixel(150, 30))[0] < 180, "the top 20 % is veiled");
  await page.click("#cropDone");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  const area = await state(page, (S) => S.area);
  [0.1, 0.2, 0.6, 0.8].forEach((v, i) => assert.ok(Math.abs(area[i] - v) < 1e-9, `${area}`));
  // 52 × (0.8 · 200) / (0.6 · 300) = 46.2.
  await settled(page, (S) => S.h === 46);
  // The margins start from the crop again.
  await page.click("#crop");
  assert.deepEqual(await page.evaluate(() => ["cropLeft", "cropTop", "cropRight", "cropBottom"].map((id) => document.getElementById(id).value)), ["10", "20", "30", "0"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a blank board starts on the retouch step with empty cells and the colour nearest black", async () => {
  const page = await opened();
  await page.click("#blankStart");
  await page.click("#body [data-preset='104']");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("blankWidth").value, document.getElementById("blankHeight").value]), ["104", "104"]);
  await page.fill("#blankWidth", "11");
  await page.fill("#blankHeight", "1");
  const wid = await state(page, (S) => S.wid);
  await page.click("#blankGo");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open && document.getElementById("blankWidth").validity.rangeUnderflow), true);
  assert.equal(await state(page, (S) => S.wid), wid);
  await page.fill("#blankWidth", "12");
  await page.click("#blankGo");
  await page.waitForFunction(() => document.documentElement.dataset.stage === "retouch");
  const work = await state(page, (S) => ({
    w: S.w,
    h: S.h,
    cells: Array.from(S.cells),
    name: S.name,
    craft: S.craft,
    brand: S.brand,
    ink: S.ink,
    nearest: globalThis.nearest([["", "#151515"]], S.pal)[0],
    source: S.source,
    dirty: S.dirty,
  }));
  assert.deepEqual(work.cells, new Array(12).fill(-1));
  assert.deepEqual([work.w, work.h, work.name, work.craft, work.brand, work.source, work.dirty], [12, 1, "空白画板", 0, "MARD 221 · 通用", null, true]);
  assert.equal(work.ink, work.nearest);
  assert.equal(await page.evaluate(() => location.hash), "#retouch");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  // The untouched sample before it was not filed.
  assert.equal(await stored(page, "tovel-library"), null);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("lettering becomes a picture of its text at its width, with background removal on", async () => {
  const page = await opened();
  await page.click("#letterStart");
  await page.fill("#letterText", "  ");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("letterGo").disabled, document.getElementById("letterHint").textContent]), [true, ""]);
  await page.fill("#letterText", "你好");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("letterGo").disabled, document.getElementById("letterHint").textContent]), [
    false,
    "会按每个字约 18 格来做，宽 42 格，之后还能改大小。",
  ]);
  await page.selectOption("#letterFont", "serif");
  const view = await page.evaluate(() => [document.getElementById("letterView").width, document.getElementById("letterView").height]);
  assert.ok(view[0] > 2 * 144 && view[1] === 210, `${view}`);
  await page.click("#letterGo");
  await settled(page, (S) => S.name === "你好");
  assert.deepEqual(await state(page, (S) => [S.w, S.page, S.src]), [42, "adjust", "你好"]);
  assert.equal(await page.isChecked("#remove"), true);
  // The text's strokes are beads, the transparent surroundings are not.
  const cells = await state(page, (S) => Array.from(S.cells));
  assert.ok(cells.some((c) => c >= 0) && cells[0] === -1);
  await page.context().close();
});

// The QR generator as the page loads it, to draw a code picture for the reader.
const modules = new URL("../../node_modules/", import.meta.url);
const generator = vm.createContext({});
vm.runInContext(["qrcode.js", "qrcode_UTF8.js"].map((f) => readFileSync(new URL(`qrcode-generator/${f}`, modules), "utf8")).join("\n") + "\nthis.qrcode = qrcode;", generator);

function qrPicture(text, px = 8) {
  const code = generator.qrcode(0, "M");
  code.addData(text, "Byte");
  code.make();
  const n = code.getModuleCount() + 8;
  return png(n * px, n * px, (x, y) => {
    const r = Math.floor(y / px) - 4;
    const c = Math.floor(x / px) - 4;
    const dark = r >= 0 && c >= 0 && r < n - 8 && c < n - 8 && code.isDark(r, c);
    return dark ? [0, 0, 0, 255] : [255, 255, 255, 255];
  });
}

test("the QR start reads a code picture, previews the grid and opens it on the preparation page", async () => {
  const page = await opened();
  await choose(page, "before.png", onWhite());
  await settled(page, (S) => S.name === "before");
  const before = await state(page, (S) => S.wid);
  await page.click("#logoHome");
  await page.click("#qrStart");
  await page.fill("#qrText", "hello");
  const inks = await state(page, (S) => globalThis.nearest([["", "#000000"], ["", "#ffffff"]], S.pal).map((i) => [i, S.pal[i][0]]));
  assert.equal(await page.textContent("#qrInfo"), `29 × 29 格 · ${inks[0][1]} / ${inks[1][1]}`);
  assert.deepEqual(await page.evaluate(() => [document.getElementById("qrView").width, document.getElementById("qrGo").disabled]), [29 * 6, false]);

  // The reader is loaded on first use only.
  assert.equal(await page.evaluate(() => typeof jsQR), "undefined");
  await page.setInputFiles("#qrPicture", { name: "blank.png", mimeType: "image/png", buffer: png(60, 60, () => [255, 255, 255, 255]) });
  assert.equal(await (await toastText(page)).jsonValue(), "未能识别，请上传清晰、完整的二维码");
  assert.equal(await page.inputValue("#qrText"), "hello");
  const text = "生日快乐 https://example.com/?a=1&b=<2>";
  await page.setInputFiles("#qrPicture", { name: "code.png", mimeType: "image/png", buffer: qrPicture(text) });
  await page.waitForFunction((t) => document.getElementById("qrText").value === t, text);
  const info = await page.textContent("#qrInfo");
  assert.match(info, /^(\d+) × \1 格 · /);
  const n = Number(info.split(" ")[0]);

  await page.click("#qrGo");
  await page.waitForFunction(() => document.documentElement.dataset.stage === "prep");
  const work = await state(page, (S) => ({ w: S.w, h: S.h, name: S.name, step: S.step, kinds: [...new Set(S.cells)].sort((a, b) => a - b), source: S.source, wid: S.wid }));
  assert.deepEqual([work.w, work.h, work.name, work.step, work.source], [n, n, "二维码", "prep", null]);
  assert.deepEqual(work.kinds, inks.map(([i]) => i).sort((a, b) => a - b));
  assert.notEqual(work.wid, before);
  assert.equal(JSON.parse(await stored(page, "tovel-library"))[0].id, before);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the start dialogs draw only what they hold, and a code picture is picked with the dialog's own button", async () => {
  const page = await opened(390, 844);
  const drawn = (id) => page.evaluate((id) => document.getElementById(id).getClientRects().length > 0, id);
  // Lettering: no preview strip until there is a text, and none again once it is cleared.
  await page.click("#letterStart");
  assert.equal(await drawn("letterView"), false);
  await page.fill("#letterText", "福");
  assert.equal(await drawn("letterView"), true);
  await page.fill("#letterText", " ");
  assert.equal(await drawn("letterView"), false);
  await page.keyboard.press("Escape");

  // QR: the platform's file control (with its own words) is not drawn; the captioned button opens it,
  // and the same unreadable picture chosen twice is refused twice.
  await page.click("#qrStart");
  assert.equal(await drawn("qrPicture"), false);
  const blank = { name: "blank.png", mimeType: "image/png", buffer: png(60, 60, () => [255, 255, 255, 255]) };
  for (let i = 0; i < 2; i++) {
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("text=识别已有二维码")]);
    await chooser.setFiles(blank);
    assert.equal(await (await toastText(page)).jsonValue(), "未能识别，请上传清晰、完整的二维码");
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
  }
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("text=识别已有二维码")]);
  await chooser.setFiles({ name: "code.png", mimeType: "image/png", buffer: qrPicture("拼豆") });
  await page.waitForFunction(() => document.getElementById("qrText").value === "拼豆");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a chosen picture comes back with its work after a restart", async () => {
  const page = await opened();
  await choose(page, "kept.png", onWhite());
  await settled(page, (S) => S.name === "kept");
  const imageId = await state(page, (S) => S.imageId);
  // The picture is stored without waiting; the restart comes once it is in.
  await until(page, () => window.__store.some(([verb]) => verb === "put"));
  await page.reload();
  await until(page, (S) => S.opened && !!S.source);
  assert.deepEqual(await state(page, (S) => [S.imageId, S.src, S.name, S.source.width, S.source.height]), [imageId, "kept", "kept", 120, 90]);
  await page.evaluate(() => (location.hash = "#adjust"));
  await page.waitForFunction(() => document.getElementById("thumb").complete && document.getElementById("thumb").naturalWidth === 120);
  assert.equal(await page.isVisible("#bareText"), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the drop overlay follows drags that carry files; a drop starts from its first file, also over a dialog", async () => {
  const page = await opened();
  const file = { name: "dropped.png", type: "image/png", bytes: onWhite() };
  const shown = () => page.evaluate(() => !document.getElementById("drop").hidden && document.getElementById("drop").textContent);
  assert.equal(await drag(page, "dragenter", { text: "words" }), false);
  assert.equal(await shown(), false);
  assert.equal(await drag(page, "dragenter", { files: [file] }), true);
  assert.equal(await shown(), "松手就开始");
  // Into a child and out of the parent: still over the window.
  await drag(page, "dragenter", { files: [file], at: "#pick" });
  await drag(page, "dragleave", { files: [file] });
  assert.equal(await shown(), "松手就开始");
  await drag(page, "dragleave", { files: [file], at: "#pick" });
  assert.equal(await shown(), false);

  // A drop without files does nothing.
  const wid = await state(page, (S) => S.wid);
  assert.equal(await drop(page, [], "body"), false);
  assert.equal(await state(page, (S) => S.wid), wid);

  // Over an open dialog the overlay stands in it; the dropped picture closes the dialog.
  await page.click("#letterStart");
  await drag(page, "dragenter", { files: [file], at: "#modal" });
  assert.equal(await page.evaluate(() => document.getElementById("drop").parentElement.id), "modal");
  assert.equal(await drop(page, [file, { name: "second.png", type: "image/png", bytes: fullFrame() }], "#modal"), true);
  assert.equal(await shown(), false);
  await settled(page, (S) => S.name === "dropped");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);

  // A sheet file goes to the sheet reader, on any page.
  await page.click("#steps [data-go=prep]");
  await drop(page, [{ name: "work.JSON", type: "", bytes: Buffer.from("{}") }]);
  assert.equal(await (await toastText(page)).jsonValue(), "这不是Tovel的图纸文件。照片请用「选择图片」");
  assert.equal(await state(page, (S) => S.name), "dropped");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("drops and choices before the first display are ignored", async () => {
  // The start-up conversion is held back, so the first page is not shown yet.
  const page = await watched(1280, 800, "\nwindow.__hold = true;");
  await page.waitForFunction(() => window.__posted.length > 0);
  const file = { name: "early.png", type: "image/png", bytes: onWhite() };
  assert.equal(await drag(page, "dragenter", { files: [file] }), true);
  assert.equal(await page.isVisible("#drop"), false);
  // The window still keeps the platform from opening the file.
  assert.equal(await drop(page, [file]), true);
  await choose(page, "chosen.png", onWhite());
  await page.evaluate(() => document.getElementById("blankStart").click());
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  await page.evaluate(() => {
    window.__hold = false;
    window.__release();
  });
  await until(page, (S) => S.opened);
  assert.deepEqual(await state(page, (S) => [S.name, S.src, S.imageId]), ["草莓兔兔", null, ""]);
  assert.deepEqual(await page.evaluate(() => window.__store), []);
  await page.context().close();
});

test("the home banner and the other starts show their texts; the narrow layout hides the paragraph and the notes", async () => {
  const banner = ["选一张图，\n拼成豆子", "宠物、头像、喜欢的角色都行。也可以把图片直接拖进来。", "选择图片", "图片只在这台设备上处理，不会上传"];
  const titles = ["空白画板", "文字", "二维码", "打开图纸"];
  const notes = ["从第一颗开始画", "名字、祝福语", "拼好能扫出来", "继续别处的作品"];
  const layouts = [
    // [width, height, the banner's visible texts, the starts' visible notes]
    [1280, 800, banner, notes],
    [390, 844, [banner[0], "", "从相册选图", banner[3]], ["", "", "", ""]],
  ];
  for (const [width, height, texts, shownNotes] of layouts) {
    const page = await h.open(width, height);
    await until(page, (S) => S.opened);
    const seen = await page.evaluate(() => {
      const shown = (el) => (el.checkVisibility() ? el.innerText.trim() : "");
      const hero = ["h1", "p", "#pick", ".local"].map((sel) => shown(document.querySelector(`#home .hero ${sel}`)));
      const starts = Array.from(document.querySelectorAll("#starts button"), (b) => [b.id, shown(b.querySelector("b")), shown(b.querySelector(".note"))]);
      return { hero, starts, label: document.getElementById("starts").getAttribute("aria-label") };
    });
    assert.deepEqual(seen.hero, texts, `${width} px`);
    assert.deepEqual(
      seen.starts,
      ["blankStart", "letterStart", "qrStart", "openFile"].map((id, i) => [id, titles[i], shownNotes[i]]),
      `${width} px`,
    );
    assert.equal(seen.label, "其他开始方式");
    await page.context().close();
  }
});
