// The preparation page on the real page: stock typed and stored per family, the pack field, the price
// line, the shopping list on the clipboard and its fallbacks, the stock dialog of the home page, and the
// board and bead dialog with its validation and the progress it clears.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { openStored, storedWork, inPage, storedValue, toastText } from "./stored-work.mjs";

const h = harness();
const stockKey = "tovel-stock:MARD 221";
const text = (page, selector) => page.locator(selector).first().textContent();
const row = (page, code) => page.locator(`#ledger .lrow:has(input[data-code="${code}"])`);

test("stock typed on the page is stored for the family and read by both MARD 221 tables", async () => {
  const page = await openStored(h, "#prep");
  assert.equal(await text(page, "#prepTitle"), "还差 5 种颜色");
  assert.equal(await row(page, "A1").locator(".llack").textContent(), "差 2400 颗，买 24 包换相近色");
  await row(page, "A1").locator("input").fill("2400");
  assert.equal(await row(page, "A1").locator(".llack").textContent(), "够用");
  assert.equal(await text(page, "#prepTitle"), "还差 4 种颜色");
  await row(page, "H7").locator("input").fill("400");
  assert.equal(await row(page, "H7").locator(".llack").textContent(), "差 8 颗，买 1 包换相近色");
  // Invalid or empty entries write nothing.
  await row(page, "B3").locator("input").fill("-3");
  await row(page, "B3").locator("input").fill("");
  assert.deepEqual(await storedValue(page, stockKey), { stock: { A1: 2400, H7: 400 }, pack: 100, price: 0 });

  // The same work moved onto the older MARD 221 table counts the same stock; MARD 291 has its own.
  for (const [brand, have] of [["MARD 221", "2400"], ["MARD 291", "0"]]) {
    await inPage(page, (app, b) => app.openWork({ ...JSON.parse(localStorage.getItem("tovel-working")), id: "w" + b, brand: b }, "prep"), brand);
    assert.equal(await page.locator('#ledger input[data-code="A1"]').inputValue(), have, brand);
  }
  assert.equal(await text(page, "#buyList .buy span"), "MARD A1");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the pack field keeps the typed text, and the price line follows pack and price", async () => {
  const page = await openStored(h, "#prep", { stored: { [stockKey]: { stock: { A1: 2400, B3: 2350 }, pack: 100, price: 2.5 } } });
  // Short: B3 by 50, H7 by 408, F5 and C6 by 100 each: 1 + 5 + 1 + 1 packs.
  assert.equal(await text(page, "#priceLine"), "大约 ¥20.00");
  await page.locator("#packSize").fill("050");
  assert.equal(await page.locator("#packSize").inputValue(), "050");
  assert.equal(await page.evaluate(() => document.activeElement.id), "packSize");
  assert.equal((await storedValue(page, stockKey)).pack, 50);
  // B3 1 pack, H7 9, F5 2, C6 2.
  assert.equal(await text(page, "#priceLine"), "大约 ¥35.00");
  await page.locator("#packSize").fill("0");
  assert.equal((await storedValue(page, stockKey)).pack, 50);
  // Everything at home: no price, no copy button, the green box and the other start label.
  await page.evaluate(() => localStorage.setItem("tovel-stock:MARD 221", JSON.stringify({ stock: { A1: 2400, B3: 2400, H7: 408, F5: 100, C6: 100 }, pack: 50, price: 2.5 })));
  await inPage(page, (app) => app.go("prep"));
  assert.equal(await page.locator("#priceLine").isHidden(), true);
  assert.equal(await page.locator("#copyList").isHidden(), true);
  assert.equal(await text(page, "#prepTitle"), "豆子都齐了");
  assert.equal(await text(page, "#begin"), "豆子齐了，开拼");
  assert.equal(await text(page, "#buyList"), "什么都不用买，可以直接开拼。");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("an older stock record without a pack size gives whole packs", async () => {
  const page = await openStored(h, "#prep", { stored: { [stockKey]: { stock: { A1: "lots", B3: -5 } } } });
  assert.equal(await row(page, "A1").locator(".llack").textContent(), "差 2400 颗，买 24 包换相近色");
  assert.equal(await row(page, "B3").locator("input").inputValue(), "0");
  await row(page, "H7").locator("input").fill("8");
  assert.deepEqual(await storedValue(page, stockKey), { stock: { H7: 8 }, pack: 100, price: 0 });
  await page.context().close();
});

test("the shopping list goes to the clipboard with the exact text", async () => {
  const page = await openStored(h, "#prep", {
    stored: { [stockKey]: { stock: { A1: 2400, B3: 2350 }, pack: 100, price: 2.5 } },
    permissions: ["clipboard-read", "clipboard-write"],
  });
  assert.equal(await page.locator("#buyList .buy").count(), 4);
  await page.click("#copyList");
  assert.equal(await toastText(page), "清单已复制，去粘贴给店家吧");
  assert.equal(
    await page.evaluate(() => navigator.clipboard.readText()),
    "双板小猫 要买的豆子（MARD 221，每包 100 颗）\nB3  1 包（差 50 颗）\nH7  5 包（差 408 颗）\nF5  1 包（差 100 颗）\nC6  1 包（差 100 颗）",
  );
  await page.context().close();
});

test("without the clipboard the copy command is used, and when that fails too the user is told", async () => {
  // Each road records what the copy command copied; the clipboard interface is missing or refuses.
  const roads = [
    ["no clipboard interface", `Object.defineProperty(Navigator.prototype, "clipboard", { get: () => undefined })`, true],
    ["a refusing clipboard", `Clipboard.prototype.writeText = () => Promise.reject(new Error("denied"))`, true],
    ["a throwing clipboard and a copy command that answers false", `Clipboard.prototype.writeText = () => { throw new Error("no"); }; window.copyAnswer = false`, false],
  ];
  for (const [what, setup, copied] of roads) {
    const init = `${setup};
      const copy = Document.prototype.execCommand;
      Document.prototype.execCommand = function (name, ...rest) {
        window.commandCopied = document.activeElement && document.activeElement.value;
        return window.copyAnswer === false ? false : copy.call(this, name, ...rest);
      };`;
    const page = await openStored(h, "#prep", { init });
    await page.click("#copyList");
    assert.equal(await toastText(page), copied ? "清单已复制，去粘贴给店家吧" : "没能复制，请截图保存", what);
    const seen = await page.evaluate(() => ({ text: window.commandCopied, left: document.querySelectorAll("body > textarea").length }));
    assert.equal(seen.text.split("\n")[0], "双板小猫 要买的豆子（MARD 221，每包 100 颗）", what);
    assert.equal(seen.left, 0, what);
    await page.context().close();
  }
});

test("a stock field whose record cannot be stored reports it and keeps the stored shortage", async () => {
  const init = `const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k.startsWith("tovel-stock:")) throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };`;
  const page = await openStored(h, "#prep", { init });
  await row(page, "F5").locator("input").fill("5");
  assert.equal(await toastText(page), "本机空间不足，请先删掉几幅旧作品");
  assert.equal(await row(page, "F5").locator(".llack").textContent(), "差 100 颗，买 1 包换相近色");
  assert.equal(await text(page, "#saved"), "空间不足，保存失败");
  await page.context().close();
});

test("the stock dialog of the home page edits pack, price and counts and writes them on save", async () => {
  const page = await openStored(h, "#home", { stored: { [stockKey]: { stock: { A2: 7 }, pack: 100, price: 0 } } });
  await page.click("#myBeads");
  assert.equal(await text(page, "#caption"), "我的豆子 · MARD 221");
  // Owned or used colours first, each group in palette order.
  const codes = await page.locator("#stockList input").evaluateAll((list) => list.slice(0, 7).map((i) => i.dataset.code));
  assert.deepEqual(codes, ["A1", "A2", "B3", "C6", "F5", "H7", "A3"]);
  await page.fill("#stockFind", " b3 ");
  assert.deepEqual(await page.locator("#stockList input").evaluateAll((list) => list.map((i) => i.dataset.code)), ["B3", "B30", "B31", "B32"]);
  await page.fill('#stockList input[data-code="B3"]', "2350");
  await page.fill("#stockFind", "");
  assert.equal(await page.locator('#stockList input[data-code="B3"]').inputValue(), "2350");
  await page.fill('#stockList input[data-code="A2"]', "");
  // An invalid pack size is refused with its own message and nothing is written.
  await page.fill("#stockPack", "0");
  await page.click("#stockSave");
  assert.equal(await page.evaluate(() => document.getElementById("stockPack").validity.valid), false);
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), true);
  assert.deepEqual(await storedValue(page, stockKey), { stock: { A2: 7 }, pack: 100, price: 0 });
  await page.fill("#stockPack", "50");
  await page.fill("#stockPrice", "2.5");
  await page.click("#stockSave");
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), false);
  assert.deepEqual(await storedValue(page, stockKey), { pack: 50, price: 2.5, stock: { A2: 0, B3: 2350 } });
  await inPage(page, (app) => app.go("prep"));
  // A1 48 packs, B3 1, H7 9, F5 2, C6 2 at 2.5 each.
  assert.equal(await text(page, "#priceLine"), "大约 ¥155.00");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the board and bead dialog: its order of checks, and a plate change asks before clearing progress", async () => {
  const marks = { "0,0:189": true, "1,0:28": true };
  const page = await openStored(h, "#prep", { record: storedWork({ zoneDone: marks, at: 1, stage: "make" }) });
  const spec = () => inPage(page, (app) => ({ spec: app.S.spec, zoneDone: app.S.zoneDone, at: app.S.at }));
  const before = await spec();
  await page.click("#changeSpec");
  assert.equal(await text(page, "#caption"), "板子和豆子");
  assert.deepEqual(await page.locator("#body button.on").allTextContents(), ["迷你豆 2.6 mm", "52"]);
  // A pitch below the diameter opens the measured sizes and is refused with its notice.
  await page.fill("#plateSize", "29");
  assert.deepEqual(await page.locator("#body button.on").allTextContents(), ["迷你豆 2.6 mm", "29"]);
  await page.click("#ownSize summary");
  await page.fill("#pegPitch", "2.0");
  await page.click("#ownSize summary");
  await page.click("#specOK");
  assert.equal(await page.locator("#ownSize").evaluate((d) => d.open), true);
  assert.equal(await toastText(page), "柱子间距不能小于豆子直径");
  assert.deepEqual(await spec(), before);
  // Invalid fields: the first in the order diameter, pitch, plate shows its message.
  await page.fill("#beadSize", "0.5");
  await page.fill("#plateSize", "5");
  await page.click("#specOK");
  assert.equal(await page.evaluate(() => document.activeElement.id), "beadSize");
  assert.deepEqual(await spec(), before);
  // The standard preset fills all three; declining the question changes nothing.
  await page.click('#body [data-preset="1"]');
  assert.deepEqual([await page.inputValue("#beadSize"), await page.inputValue("#pegPitch"), await page.inputValue("#plateSize")], ["5", "5", "29"]);
  const asked = [];
  page.once("dialog", (d) => {
    asked.push(d.message());
    d.dismiss();
  });
  await page.click("#specOK");
  assert.deepEqual(asked, ["换板子后分块会变，已经拼的进度要重新记。继续吗？"]);
  assert.deepEqual(await spec(), before);
  page.once("dialog", (d) => d.accept());
  await page.click("#specOK");
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), false);
  assert.deepEqual(await spec(), { spec: { diameter: 5, pitch: 5, plate: 29 }, zoneDone: {}, at: 0 });
  assert.equal(await text(page, "#boardText"), "8 块 29 格板");
  assert.equal(await text(page, "#beadLine"), "豆子直径 5 mm");
  const saved = await storedValue(page, "tovel-working");
  assert.deepEqual([saved.spec, saved.zoneDone, saved.at], [{ diameter: 5, pitch: 5, plate: 29 }, {}, 0]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("changing only the pitch keeps the progress; an undo after a plate change brings back no marks", async () => {
  const marks = { "0,0:189": true, "1,0:189": true };
  const page = await openStored(h, "#retouch", { record: storedWork({ zoneDone: marks }) });
  // One pencil press on board 1 takes an undo frame that holds the marks.
  const box = await page.locator("#board").boundingBox();
  const unit = await inPage(page, (app) => app.S.unit);
  await page.mouse.click(box.x + 60.5 * unit, box.y + 10.5 * unit);
  assert.equal(await inPage(page, (app) => app.S.undo.length), 1);
  await inPage(page, (app) => app.go("prep"));
  await page.click("#changeSpec");
  await page.click("#ownSize summary");
  await page.fill("#pegPitch", "2.9");
  await page.click("#specOK");
  assert.deepEqual(await inPage(page, (app) => [app.S.spec.pitch, app.S.zoneDone]), [2.9, marks]);
  await page.click("#changeSpec");
  await page.fill("#plateSize", "29");
  page.once("dialog", (d) => d.accept());
  await page.click("#specOK");
  assert.deepEqual(await inPage(page, (app) => app.S.zoneDone), {});
  await inPage(page, (app) => app.go("retouch"));
  await page.click("#strip .undo");
  const after = await inPage(page, (app) => ({ undone: app.S.undo.length, zoneDone: app.S.zoneDone, finished: app.S.finished.size, redo: app.S.redo.map((f) => f.zoneDone) }));
  assert.deepEqual(after, { undone: 0, zoneDone: {}, finished: 0, redo: [{}] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a board size the tiling refuses is reported and can be mended in the board dialog", async () => {
  const page = await openStored(h, "#retouch");
  await inPage(page, (app) => {
    app.S.spec = { diameter: 2.6, pitch: 2.8, plate: 29.5 };
    app.go("prep");
  });
  assert.equal(await toastText(page), "请检查底板与柱距");
  assert.equal(await text(page, "#prepTitle"), "还差 5 种颜色");
  await page.click("#changeSpec");
  await page.click('#body [data-plate="50"]');
  await page.click("#specOK");
  assert.equal(await text(page, "#boardText"), "6 块 50 格板");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a swap from the bead list recomputes the shortage and its undo restores it; an empty grid has nothing to buy", async () => {
  const page = await openStored(h, "#prep", { stored: { [stockKey]: { stock: { A1: 2500 }, pack: 100, price: 0 } } });
  // F5 (100 beads) swapped into A1, which has enough at home for both.
  await row(page, "F5").locator("button.near").click();
  assert.equal(await text(page, "#caption"), "把 F5 整色换掉");
  await page.click('#body .swapTo:has(b:text-is("A1"))');
  assert.equal(await page.locator('#ledger input[data-code="F5"]').count(), 0);
  assert.equal(await row(page, "A1").locator(".lneed").textContent(), "2500");
  assert.equal(await row(page, "A1").locator(".llack").textContent(), "够用");
  assert.equal(await text(page, "#prepTitle"), "还差 3 种颜色");
  await page.click("#toast button");
  assert.equal(await row(page, "F5").locator(".llack").textContent(), "差 100 颗，买 1 包换相近色");
  assert.equal(await text(page, "#prepTitle"), "还差 4 种颜色");

  await inPage(page, (app) => app.openWork({ ...JSON.parse(localStorage.getItem("tovel-working")), id: "blank", cells: new Array(104 * 52).fill(-1) }, "prep"));
  assert.equal(await text(page, "#prepTitle"), "先画点什么吧");
  assert.equal(await text(page, "#ledger"), "还没有用到颜色。先去「修图」画几格。");
  assert.equal(await page.locator("#copyList").isHidden(), true);
  assert.equal(await page.locator("#begin").isDisabled(), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the bead list's columns in the wide and the narrow layout; a seven-digit count stays readable", async () => {
  const stored = { [stockKey]: { stock: { A1: 9999999 }, pack: 100, price: 0 } };
  const layouts = [
    ["wide", 1280, { header: true, need: true, under: false, has: false, lack: "差 408 颗，买 5 包" }],
    ["narrow", 390, { header: false, need: false, under: true, has: true, lack: "买 5 包" }],
  ];
  for (const [name, width, want] of layouts) {
    const page = await openStored(h, "#prep", { width, height: 844, stored });
    const h7 = row(page, "H7");
    const seen = {
      header: await page.locator("#ledger .lhead").isVisible(),
      need: await h7.locator(".lneed").isVisible(),
      under: await h7.locator(".lcode small").isVisible(),
      has: await h7.locator(".lhave > span").isVisible(),
      lack: await h7.locator(".lack").innerText(),
    };
    assert.deepEqual(seen, want, name);
    if (name === "narrow") assert.equal(await h7.locator(".lcode small").textContent(), "要用 408 颗");
    const field = await row(page, "A1").locator("input").evaluate((i) => [i.value, i.scrollWidth <= i.clientWidth]);
    assert.deepEqual(field, ["9999999", true], name);
    await page.context().close();
  }
});
