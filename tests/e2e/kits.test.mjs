// Custom colour kits on the real page: loading the stored kits at start-up, the kit dialog's extraction,
// refusals and saving, the open work moving onto a new kit, a full storage, and crafts 1 to 3 never
// offering a kit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { fillStorage, firstPage, holds, inPage, openStored } from "./stored-work.mjs";

const h = harness();

/** A page of a fresh profile at hash, with `stored` (key → value) in local storage, once it shows its work. */
const open = (hash = "#adjust", stored = {}) => openStored(h, hash, { record: null, stored });

const offered = (page) => page.evaluate(() => [...document.getElementById("palette").options].map((o) => o.value));
const builtIn = ["MARD 221", "MARD 291", "COCO 291", "漫漫 278", "盼盼 289", "MARD 221 · 通用"];
const storedKits = (page) => page.evaluate(() => localStorage.getItem("tovel-kits"));
const notice = (page) => page.locator("#toast").evaluate((n) => (n.hidden ? null : n.firstChild.textContent));

/** Picks a value in a chooser as the user would. */
const choose = (page, id, value) => page.evaluate(([id, value]) => {
  const el = document.getElementById(id);
  el.value = value;
  el.dispatchEvent(new Event("change", { bubbles: true }));
}, [id, value]);

/** Opens the kit dialog from the fine-tuning group. */
async function kitDialog(page) {
  if (!(await page.evaluate(() => document.getElementById("more").open))) await page.click("#more summary");
  await page.click("#sets");
  await page.waitForSelector("#kitSave");
}

/** Fills the kit dialog and presses "保存并选用". */
async function saveKit(page, name, lines) {
  await page.fill("#kitName", name);
  await page.fill("#kitData", lines);
  await page.click("#kitSave");
}

test("start-up offers the stored kits that pass the rules in stored order after the built-in tables and keeps the others stored", async () => {
  const kits = {
    "自定 Second": [["B1", "#112233"]],
    "自定 bad!": [["B1", "#112233"]],
    "自定 Empty": [],
    "自定 First": [["A1", "#abcdef", "carried"], ["A2", "#FFFFFF"]],
    "自定 Codes": [["a1", "#000000"]],
  };
  const text = JSON.stringify(kits);
  // A work on a kit that was skipped cannot open: the sample comes instead.
  const onSkipped = { id: "w", w: 1, h: 1, brand: "自定 Empty", craft: 0, cells: [0], edited: true, name: "跳过的" };
  const page = await open("#adjust", { "tovel-kits": kits, "tovel-working": onSkipped });
  assert.deepEqual(await offered(page), [...builtIn, "自定 Second", "自定 First"]);
  assert.equal(await inPage(page, (app) => app.S.name), "草莓兔兔");
  assert.equal(await storedKits(page), text);
  assert.deepEqual(await page.evaluate(async () => (await import("./studio.js")).palettes["自定 First"]), kits["自定 First"]);
  // Crafts 1 to 3 never offer a kit, craft 0 offers them again.
  for (const [craft, tables] of [["1", ["DMC 常用色"]], ["2", ["DMC 常用色"]], ["3", ["BrickLink 常用色"]], ["0", [...builtIn, "自定 Second", "自定 First"]]]) {
    await choose(page, "craft", craft);
    assert.deepEqual(await offered(page), tables, `craft ${craft}`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("extracting codes from the chosen table fills the colour lines in table order, and refuses codes not in it", async () => {
  const page = await open();
  await choose(page, "palette", "MARD 221");
  await kitDialog(page);
  const table = await page.evaluate(async () => (await import("./studio.js")).palettes["MARD 221"]);
  const line = (code) => `${code} ${table.find(([c]) => c === code)[1]}`;
  await page.fill("#kitCodes", "h7，a1、A2");
  await page.click("#pickKit");
  assert.equal(await page.inputValue("#kitData"), [line("A1"), line("A2"), line("H7")].join("\n"));
  await page.fill("#kitCodes", "A1 Z9");
  await page.click("#pickKit");
  assert.equal(await notice(page), "请检查色号是否属于当前色卡");
  assert.equal(await page.inputValue("#kitData"), [line("A1"), line("A2"), line("H7")].join("\n"), "the lines stay as they were");
  await page.fill("#kitCodes", "");
  await page.press("#kitCodes", "Enter");
  assert.equal((await page.inputValue("#kitData")).split("\n").length, 221);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the kit dialog refuses bad or taken names and bad colour lines, storing nothing", async () => {
  // "自定 Broken" is stored but does not load; its key is still taken.
  const kits = { "自定 Broken": "no list", "自定 Have": [["A1", "#000000"]] };
  const stored = JSON.stringify(kits);
  const page = await open("#adjust", { "tovel-kits": kits });
  await kitDialog(page);
  const good = "A1 #000000";
  const cases = [
    ["Hi!", good, "请使用新的中文、字母或数字名称"],
    ["MARD · 2", good, "请使用新的中文、字母或数字名称"],
    ["   ", good, "请使用新的中文、字母或数字名称"],
    ["Have", good, "请使用新的中文、字母或数字名称"],
    ["Broken", good, "请使用新的中文、字母或数字名称"],
    ["New", "", "请使用唯一色号与六位 HEX，最多 291 色"],
    ["New", "A1 #FFF", "请使用唯一色号与六位 HEX，最多 291 色"],
    ["New", "A1 #000000 extra", "请使用唯一色号与六位 HEX，最多 291 色"],
    ["New", "A1 #000000\na1 #ffffff", "请使用唯一色号与六位 HEX，最多 291 色"],
    ["New", Array.from({ length: 292 }, (_, i) => `C${i} #000000`).join("\n"), "请使用唯一色号与六位 HEX，最多 291 色"],
  ];
  for (const [name, lines, text] of cases) {
    await saveKit(page, name, lines);
    assert.equal(await notice(page), text, `${name}: ${lines.slice(0, 20)}`);
    assert.equal(await page.evaluate(() => document.getElementById("modal").open), true);
  }
  assert.equal(await storedKits(page), stored);
  assert.deepEqual(await offered(page), [...builtIn, "自定 Have"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a saved kit is stored upper-cased, selected last among the bead tables, moves a hand-edited work onto its nearest colours and survives a restart", async () => {
  const work = {
    id: "w", stage: "adjust", w: 3, h: 1, name: "手改", brand: "MARD 221 · 通用", craft: 0, cells: [0, 5, -1], edited: true,
    zoneDone: { "0,0:5": true }, finished: [0], spec: { diameter: 2.6, pitch: 2.8, plate: 52 }, time: 1,
  };
  // Stored kits of the wrong kind read as none: the new kit is not lost writing them back.
  const page = await open("#adjust", { "tovel-kits": ["not", "an", "object"], "tovel-working": work });
  await kitDialog(page);
  await saveKit(page, "  My Set 2 ", "a1 #ffffff\nB-2，#00ff00\n\nc3,#123ABC");
  const list = [["A1", "#FFFFFF"], ["B-2", "#00FF00"], ["C3", "#123ABC"]];
  assert.deepEqual(JSON.parse(await storedKits(page)), { "自定 My Set 2": list });
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  assert.deepEqual(await offered(page), [...builtIn, "自定 My Set 2"]);
  assert.equal(await page.inputValue("#palette"), "自定 My Set 2");
  assert.equal(await notice(page), "套装已经用上了");
  const map = await page.evaluate(async () => {
    const { palettes } = await import("./studio.js");
    return globalThis.nearest(palettes["MARD 221 · 通用"], palettes["自定 My Set 2"]);
  });
  const open1 = await inPage(page, (app) => ({ brand: app.S.brand, cells: Array.from(app.S.cells), zoneDone: app.S.zoneDone, finished: [...app.S.finished] }));
  assert.deepEqual(open1, { brand: "自定 My Set 2", cells: [map[0], map[5], -1], zoneDone: {}, finished: [] });

  // A second kit goes after the first; both and the work on the first survive a restart.
  await kitDialog(page);
  await saveKit(page, "套装", "Z1 #000000");
  await page.reload();
  await firstPage(page);
  assert.deepEqual(await offered(page), [...builtIn, "自定 My Set 2", "自定 套装"]);
  assert.deepEqual(Object.keys(JSON.parse(await storedKits(page))), ["自定 My Set 2", "自定 套装"]);
  assert.deepEqual(await inPage(page, (app) => [app.S.brand, app.S.name]), ["自定 套装", "手改"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a kit that storage cannot take is neither stored nor offered, and the dialog stays open", async () => {
  const page = await open();
  await kitDialog(page);
  await page.evaluate(fillStorage);
  await saveKit(page, "Full", "A1 #000000\nA2 #FFFFFF\nA3 #FF0000\nA4 #00FF00\nA5 #0000FF");
  assert.equal(await notice(page), "本机空间不足，请先删掉几幅旧作品");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), true);
  assert.equal(await storedKits(page), null);
  assert.deepEqual(await offered(page), builtIn);
  assert.equal(await inPage(page, (app) => app.S.brand), "MARD 221 · 通用");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a kit whose colours carry further elements takes a conversion and gives up its colours to another table", async () => {
  const carried = [["T1", "#abcdef"], ["T2", "#00ff00", "carried"], ["T3", "#123456"]];
  const work = { id: "w", stage: "retouch", w: 3, h: 1, name: "带来的", brand: "自定 Carried", craft: 0, cells: [0, 1, 2], edited: true };
  const page = await open("#adjust", { "tovel-kits": { "自定 Carried": carried }, "tovel-working": work });
  // A work without a source picture is remapped onto each colour's nearest.
  await choose(page, "palette", "MARD 291");
  const map = await page.evaluate(async (from) => globalThis.nearest(from, (await import("./studio.js")).palettes["MARD 291"]), carried.map(([c, hex]) => [c, hex]));
  await holds(page, (app) => app.S.brand === "MARD 291");
  assert.deepEqual(await inPage(page, (app) => Array.from(app.S.cells)), map);
  // A clean work with a source picture is converted again onto the kit.
  await inPage(page, (app) => app.openSample());
  await holds(page, (app) => app.S.name === "草莓兔兔" && app.S.brand === "MARD 221 · 通用");
  await choose(page, "palette", "自定 Carried");
  await holds(page, (app) => app.S.brand === "自定 Carried");
  assert.ok((await inPage(page, (app) => Array.from(app.S.cells))).every((v) => v >= -1 && v <= 2));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a kit with a long name fits the palette chooser's row without squeezing its label, wide and narrow", async () => {
  const key = "自定 一二三四五六七八九十一二三四五六七八九十一二三四";
  const kit = { id: "k", stage: "adjust", w: 2, h: 1, brand: key, craft: 0, cells: [0, 0], edited: true, name: "长名字套装" };
  for (const [width, height] of [[1280, 800], [1100, 800], [390, 844]]) {
    const page = await openStored(h, "#adjust", { record: kit, stored: { "tovel-kits": { [key]: [["A1", "#FF0000"]] } }, width, height });
    if (!(await page.evaluate(() => document.getElementById("more").open))) await page.click("#more summary");
    const boxes = await page.evaluate(() => {
      const at = (selector) => document.querySelector(selector).getBoundingClientRect();
      const panel = document.querySelector("#palette").closest(".row").getBoundingClientRect();
      return { label: at("label[for=palette]").height, craftLabel: at("label[for=craft]").height, select: at("#palette").right, row: panel.right };
    });
    assert.equal(boxes.label, boxes.craftLabel, `${width}: the label stays on one line`);
    assert.ok(boxes.select <= boxes.row + 0.5, `${width}: the chooser stays inside its row`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});
