import { test } from "node:test";
import assert from "node:assert/strict";
import { box, call, styles, withGrid } from "./grid.mjs";
import { harness } from "./harness.mjs";

const h = harness();

async function at(width, height, name) {
  const page = await h.open(width, height);
  await withGrid(page);
  await call(page, "go", name);
  return page;
}

test("wide layout: header bar, step bar, panels and a window that never scrolls", async () => {
  const page = await at(1280, 800, "adjust");
  const bar = await box(page, "#bar");
  assert.ok(bar.height >= 68, `bar ${bar.height}`);
  assert.deepEqual(await styles(page, "#bar", "padding-left", "padding-right", "border-bottom-width"), {
    "padding-left": "24px",
    "padding-right": "24px",
    "border-bottom-width": "1px",
  });
  assert.equal(await box(page, "#back"), null);
  assert.deepEqual(await box(page, "#logoHome").then((b) => [b.width, b.height]), [40, 40]);
  assert.equal((await styles(page, "#logoHome img", "border-radius"))["border-radius"], "11px");
  assert.equal((await styles(page, "#steps > button", "padding-left"))["padding-left"], "20px");
  assert.ok(await box(page, "#steps > button svg"), "step icons shown");
  assert.equal(await page.textContent("#export"), "导出");
  assert.equal(await box(page, "#bar .undo"), null);
  const panel = await box(page, "#adjust");
  assert.equal(panel.width, 396);
  assert.equal(panel.right, 1280);
  assert.equal((await styles(page, "#adjust", "border-left-width"))["border-left-width"], "1px");
  const stage = await box(page, "#stage");
  assert.equal(stage.y, bar.bottom);
  assert.equal(stage.bottom, 800);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollHeight), 800);
  assert.equal(await page.getAttribute("#steps [data-go=adjust]", "aria-pressed"), "true");
  assert.equal(await page.getAttribute("#steps [data-go=adjust]", "aria-current"), "page");
  assert.deepEqual(page.errors, []);
});

test("wide layout per page: which regions and panels show", async () => {
  const page = await at(1280, 800, "retouch");
  assert.ok(await box(page, "#tray"));
  assert.equal(await box(page, "#adjust"), null);
  assert.ok((await box(page, "#rail")) !== null || (await page.$eval("#rail", (e) => getComputedStyle(e).display)) === "flex");
  assert.equal((await styles(page, "#board", "cursor")).cursor, "crosshair");
  await call(page, "go", "make");
  assert.equal(await box(page, "#bar"), null, "no header on the assembly page");
  assert.equal((await box(page, "#making")).width, 400);
  assert.equal((await styles(page, "#board", "cursor")).cursor, "pointer");
  await call(page, "go", "prep");
  assert.ok(await box(page, "#prep"));
  assert.equal(await box(page, "#work"), null);
  await call(page, "go", "home");
  assert.equal(await box(page, "#bar"), null);
  assert.ok(await box(page, "#home"));
});

test("at most 1240 and 1000 px wide: narrower panels, then icon-only export and no step icons", async () => {
  let page = await at(1200, 800, "adjust");
  assert.equal((await box(page, "#adjust")).width, 350);
  assert.equal((await styles(page, "#steps > button", "padding-left"))["padding-left"], "14px");
  await call(page, "go", "make");
  assert.equal((await box(page, "#making")).width, 360);
  page = await at(900, 700, "adjust"); // landscape: still wide
  assert.equal(await box(page, "#back"), null);
  assert.equal(await box(page, "#steps > button svg"), null);
  const exp = await box(page, "#export");
  assert.deepEqual([exp.width, exp.height], [48, 48]);
  assert.equal(await box(page, "#export span"), null);
});

test("900 px wide in portrait is narrow", async () => {
  const page = await at(900, 1200, "adjust");
  assert.ok(await box(page, "#back"));
  assert.equal(await box(page, "#logoHome"), null);
  assert.equal(await page.evaluate(async () => (await import("./app.js")).narrow()), true);
});

test("narrow layout: compact header, step bar along the bottom, room kept for it", async () => {
  const page = await at(390, 844, "adjust");
  const bar = await box(page, "#bar");
  assert.equal(bar.height, 56);
  assert.deepEqual(await styles(page, "#bar", "padding-left", "border-bottom-width", "background-color"), {
    "padding-left": "8px",
    "border-bottom-width": "0px",
    "background-color": "rgb(185, 200, 210)",
  });
  assert.ok(await box(page, "#back"));
  assert.equal(await box(page, "#logoHome"), null);
  assert.equal((await styles(page, "#saved", "font-size"))["font-size"], "12px");
  const exp = await box(page, "#export");
  assert.deepEqual([exp.width, exp.height], [44, 44]);
  assert.equal((await styles(page, "#export", "border-top-width"))["border-top-width"], "0px");
  const steps = await box(page, "#steps");
  assert.deepEqual([steps.x, steps.width, steps.bottom], [0, 390, 844]);
  const buttons = await page.$$eval("#steps > button", (bs) => bs.map((b) => b.getBoundingClientRect()).map((r) => [r.width, r.height]));
  assert.equal(buttons.length, 4);
  for (const [w, hgt] of buttons) {
    assert.equal(hgt, 52);
    assert.ok(Math.abs(w - buttons[0][0]) < 0.5, "equal widths");
  }
  assert.equal((await styles(page, "#steps > button", "font-size"))["font-size"], "13px");
  assert.equal((await box(page, "#steps > button svg")).width, 20);
  assert.equal((await box(page, "#main")).bottom, 844 - 65);
  assert.equal((await box(page, "#adjust")).height, 292);
  assert.equal(await box(page, "#bar .undo"), null, "undo only on retouch");
  await call(page, "go", "retouch");
  assert.ok(await box(page, "#bar .undo"));
  assert.ok(await box(page, "#bar .redo"));
  await call(page, "go", "prep");
  assert.equal((await styles(page, "#bar", "background-color"))["background-color"], "rgb(251, 250, 247)");
});

test("narrow layout: assembly keeps the header without export; export hides the step bar", async () => {
  const page = await at(390, 844, "make");
  assert.ok(await box(page, "#bar"));
  assert.equal(await box(page, "#export"), null);
  assert.equal(await box(page, "#steps"), null);
  assert.equal(await page.textContent("#title"), "第 1 块，共 1 块");
  await call(page, "go", "export");
  assert.equal(await box(page, "#export"), null);
  assert.equal(await box(page, "#steps"), null);
  assert.equal(await page.textContent("#title"), "导出");
  await call(page, "go", "prep");
  assert.equal(await page.textContent("#title"), "草莓兔兔");
});

test("the header's title counts boards on the narrow assembly page, and crossing the layout redoes it", async () => {
  const page = await h.open(1280, 800);
  await withGrid(page, { w: 60, h: 30 });
  await page.evaluate(async () => {
    const app = await import("./app.js");
    app.S.spec.plate = 29;
    app.S.at = 4;
  });
  await call(page, "go", "make");
  assert.equal(await page.textContent("#title"), "草莓兔兔");
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => document.getElementById("title").textContent.startsWith("第"));
  // A late conversion of the sample may have replaced the grid; the count follows the grid on screen.
  const boards = await page.evaluate(async () => {
    const { S } = await import("./app.js");
    return Math.ceil(S.w / 29) * Math.ceil(S.h / 29);
  });
  assert.equal(await page.textContent("#title"), `第 5 块，共 ${boards} 块`);
});

test("theme: type, controls and the focus ring", async () => {
  const page = await at(1280, 800, "adjust");
  const root = await styles(page, "body", "font-size", "line-height", "color", "background-color");
  assert.deepEqual(root, { "font-size": "15px", "line-height": "22.5px", color: "rgb(27, 26, 23)", "background-color": "rgb(251, 250, 247)" });
  assert.match((await styles(page, "body", "font-family"))["font-family"], /^Geist, "PingFang SC", "Noto Sans SC", "Microsoft YaHei"/);
  await page.evaluate(() => {
    document.getElementById("adjust").innerHTML =
      '<button class="primary" id="t1">开始</button><button class="ink" id="t2">好</button>' +
      '<button class="icon" id="t3">x</button><button class="text" id="t4">链接</button>' +
      '<input type="checkbox" id="t5"><input type="range" id="t6"><select id="t7"><option>a</option></select>';
  });
  const primary = await styles(page, "#t1", "background-color", "min-height", "font-size", "font-weight", "border-radius");
  assert.deepEqual(primary, { "background-color": "rgb(255, 106, 69)", "min-height": "48px", "font-size": "16px", "font-weight": "650", "border-radius": "14px" });
  assert.equal((await styles(page, "#t2", "color"))["color"], "rgb(255, 254, 250)");
  assert.deepEqual(await box(page, "#t3").then((b) => [b.width, b.height]), [44, 44]);
  assert.equal((await styles(page, "#t4", "min-height"))["min-height"], "32px");
  assert.deepEqual(await box(page, "#t5").then((b) => [b.width, b.height]), [48, 28]);
  assert.equal((await box(page, "#t6")).height, 32);
  assert.deepEqual(await styles(page, "#t7", "height", "border-radius", "border-top-color"), {
    height: "44px",
    "border-radius": "12px",
    "border-top-color": "rgb(139, 135, 124)",
  });
  await page.keyboard.press("Tab");
  const ring = await page.evaluate(() => {
    const cs = getComputedStyle(document.activeElement);
    return [cs.outlineStyle, cs.outlineWidth, cs.outlineColor, cs.outlineOffset];
  });
  assert.deepEqual(ring, ["solid", "3px", "rgb(47, 85, 212)", "2px"]);
});

test("a low wide window keeps two columns and loses chrome", async () => {
  const page = await at(1000, 480, "adjust");
  const bar = await box(page, "#bar");
  assert.equal(bar.height, 52);
  assert.equal(await box(page, "#saved"), null);
  assert.equal(await box(page, "#back"), null, "still the wide layout");
  assert.ok(await box(page, "#adjust"));
});

test("reduced motion switches the dialog's and the notice's animations off", async () => {
  const page = await h.open(1280, 800);
  await page.emulateMedia({ reducedMotion: "reduce" });
  await call(page, "dialog", "标题", "<p>内容</p>");
  await call(page, "toast", "好");
  assert.equal((await styles(page, "#modal", "animation-name"))["animation-name"], "none");
  assert.equal((await styles(page, "#toast", "animation-name"))["animation-name"], "none");
});

test("coarse pointers get 16 px text in fields, but not in sliders and switches", async () => {
  const context = await h.browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(h.server.url);
  assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), true);
  await page.evaluate(async () => {
    const app = await import("./app.js");
    app.dialog("字段", '<input id="f1"><select id="f2"></select><textarea id="f3"></textarea><input type="range" id="f4">');
  });
  for (const id of ["f1", "f2", "f3"]) assert.equal((await styles(page, "#" + id, "font-size"))["font-size"], "16px", id);
  assert.equal((await styles(page, "#f4", "font-size"))["font-size"], "15px");
  await context.close();
});
