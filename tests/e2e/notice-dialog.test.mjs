import { test } from "node:test";
import assert from "node:assert/strict";
import { box, call } from "./grid.mjs";
import { harness } from "./harness.mjs";

const h = harness();
const shown = (page) => page.evaluate(() => !document.getElementById("toast").hidden);
const toastParent = (page) => page.evaluate(() => document.getElementById("toast").parentElement.id || document.getElementById("toast").parentElement.tagName);

test("a notice shows its text as text and hides after 3300 ms; a second one replaces it and restarts the timer", async () => {
  const page = await h.open(1280, 800, { clock: true });
  await call(page, "toast", "<b>一</b>");
  assert.equal(await page.textContent("#toast"), "<b>一</b>");
  assert.equal(await page.$$eval("#toast b", (b) => b.length), 0);
  assert.equal(await page.getAttribute("#toast", "role"), "status");
  await page.clock.runFor(3000);
  await call(page, "toast", "二", "撤回", null);
  await call(page, "toast", "三");
  assert.equal(await page.textContent("#toast"), "三", "the earlier action goes with the earlier text");
  await page.clock.runFor(3000);
  assert.equal(await shown(page), true, "the timer started again at the third call");
  await page.clock.runFor(400);
  assert.equal(await shown(page), false);
});

test("a notice with an action stays 8000 ms; its button hides the notice before running", async () => {
  const page = await h.open(1280, 800, { clock: true });
  await page.evaluate(async () => {
    const app = await import("./app.js");
    window.seen = [];
    app.toast("已删除", "撤销", () => window.seen.push(document.getElementById("toast").hidden));
  });
  await page.clock.runFor(7900);
  assert.equal(await shown(page), true);
  await page.click("#toast button");
  assert.deepEqual(await page.evaluate(() => window.seen), [true]);
  await call(page, "toast", "再来", "好", null);
  await page.clock.runFor(8001);
  assert.equal(await shown(page), false);
  const b = await box(page, "#toast");
  assert.equal(b, null);
});

test("the notice's place and look", async () => {
  const page = await h.open(1280, 800);
  await call(page, "toast", "保存好了");
  const b = await box(page, "#toast");
  assert.equal(Math.round(b.bottom), 800 - 110);
  assert.ok(Math.abs(b.x + b.width / 2 - 640) < 1, "centred");
  const narrow = await h.open(390, 844);
  await call(narrow, "toast", "保存好了");
  assert.equal(Math.round((await box(narrow, "#toast")).bottom), 844 - 160);
});

test("a notice during the dialog stands in it and goes with it; the next one shows over the page", async () => {
  const page = await h.open(1280, 800);
  await call(page, "dialog", "标题", "<p>内容</p>");
  await call(page, "toast", "在对话框里");
  assert.equal(await toastParent(page), "modal");
  assert.ok(await box(page, "#toast"));
  await page.click("#close");
  assert.equal(await page.evaluate(() => document.getElementById("modal").open), false);
  assert.equal(await box(page, "#toast"), null);
  await call(page, "toast", "外面");
  assert.equal(await toastParent(page), "BODY");
  assert.ok(await box(page, "#toast"));
});

test("opening the dialog hides a notice; replacing its content does not", async () => {
  const page = await h.open(1280, 800);
  await call(page, "toast", "先");
  await call(page, "dialog", "甲", "<p>一</p>");
  assert.equal(await shown(page), false);
  await call(page, "toast", "中");
  await call(page, "dialog", "乙", '<p>二</p><button data-i="Check">好</button>');
  assert.equal(await shown(page), true);
  assert.equal(await page.textContent("#caption"), "乙");
  assert.ok(await box(page, "#body button svg"), "icons of the new content are drawn");
});

test("the dialog's title is text; it closes on its padding and the backdrop, not on heading or body", async () => {
  const page = await h.open(1280, 800);
  const isOpen = () => page.evaluate(() => document.getElementById("modal").open);
  await call(page, "dialog", "<i>x</i>", "<p>正文</p>");
  assert.equal(await page.textContent("#caption"), "<i>x</i>");
  const m = await box(page, "#modal");
  assert.equal(m.width, 480);
  await page.click("#caption");
  await page.click("#body p");
  assert.equal(await isOpen(), true);
  await page.mouse.click(m.x + 8, m.y + m.height - 8); // the padding
  assert.equal(await isOpen(), false);
  await call(page, "dialog", "再开", "<p>正文</p>");
  await page.mouse.click(5, 5); // the backdrop
  assert.equal(await isOpen(), false);
  await call(page, "dialog", "再开", "<p>正文</p>");
  await page.keyboard.press("Escape");
  assert.equal(await isOpen(), false);
});

test("Enter in a field naming a button presses it, except while an input method composes", async () => {
  const page = await h.open(1280, 800);
  await call(page, "dialog", "改名", '<input id="draftName" data-enter="store"><button id="store">存</button>');
  await page.evaluate(() => {
    window.pressed = 0;
    document.getElementById("store").addEventListener("click", () => window.pressed++);
  });
  await page.focus("#draftName");
  await page.evaluate(() => {
    const input = document.getElementById("draftName");
    const composing = new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true, cancelable: true });
    input.dispatchEvent(composing);
    window.composingKept = !composing.defaultPrevented;
  });
  assert.equal(await page.evaluate(() => window.pressed), 0);
  assert.equal(await page.evaluate(() => window.composingKept), true);
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => window.pressed), 1);
});

test("fits stops at the first invalid field; field builds a bounded number input", async () => {
  const page = await h.open(1280, 800);
  await page.evaluate(async () => {
    const app = await import("./app.js");
    app.dialog("规格", app.field("a", "直径", 0, 1, 10, 0.01) + app.field("b", "每板", 500, 10, 160) + app.field("c", "柱距", 2.8, 1, 12, 0.01));
  });
  assert.equal(await call(page, "fits", "a", "b"), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), "a");
  await page.fill("#a", "2.6");
  assert.equal(await call(page, "fits", "a", "b"), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), "b");
  await page.fill("#b", "52");
  assert.equal(await call(page, "fits", "a", "b", "c"), true);
  await page.fill("#c", "2.805");
  assert.equal(await call(page, "fits", "c"), false, "off its step");
});

test("sliders fill between zero and the thumb, or from the left end", async () => {
  const page = await h.open(1280, 800);
  await call(page, "dialog", "滑块", '<input type="range" id="s1" min="-90" max="90" value="45"><input type="range" id="s2" min="5" max="120" value="30"><input type="range" id="s3">');
  const span = (id) => page.evaluate((id) => {
    const s = document.getElementById(id).style;
    return [s.getPropertyValue("--fa"), s.getPropertyValue("--fb")];
  }, id);
  assert.deepEqual(await span("s1"), ["0.5", "0.75"]);
  assert.deepEqual((await span("s2"))[0], "-1");
  await page.evaluate(() => {
    const s = document.getElementById("s1");
    s.value = "0";
    s.dispatchEvent(new Event("input", { bubbles: true }));
  });
  assert.deepEqual(await span("s1"), ["0.5", "0.5"]);
  assert.deepEqual(await span("s3"), ["-1", "0.5"]);
});

test("icons: every control naming one gets one drawing, and the page's own two exist", async () => {
  const page = await h.open(1280, 800);
  const counts = await page.$$eval("[data-i]", (els) => els.map((e) => [e.dataset.i, e.querySelectorAll(":scope > svg").length, e.querySelector("svg > *") !== null]));
  for (const [name, n, drawn] of counts) {
    assert.equal(n, 1, name);
    assert.ok(drawn, `${name} has a drawing`);
  }
  await call(page, "iconsInPage");
  assert.ok((await page.$$eval("[data-i]", (els) => els.every((e) => e.querySelectorAll(":scope > svg").length === 1))));
  const own = await page.evaluate(async () => {
    const app = await import("./app.js");
    return [app.glyph("Type"), app.glyph("Qr")];
  });
  assert.match(own[0], /<path d="M5 6h14M12 6v13"\/>/);
  assert.match(own[1], /<path d="M4 4h6v6H4z/);
});
