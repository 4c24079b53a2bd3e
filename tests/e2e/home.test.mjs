// The home page on the real page: its cards and their texts, the sample card, the landing demo, the
// project dialog's rename and copy, and the works view's open, rename and delete with shared pictures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { harness } from "./harness.mjs";
import { until } from "./grid.mjs";
import { fillStorage, firstPage, inPage, openStored, storedValue } from "./stored-work.mjs";
import { watchWorkers } from "./workers.mjs";

const h = harness();

/** The page started up with a working copy (none by default) and a library; times in one fixed zone. */
const open = ({ record = null, library } = {}, hash = "") =>
  openStored(h, hash, { record, stored: library ? { "tovel-library": library } : {}, timezoneId: "Asia/Shanghai" });

/** The home page's cards as {name, status, cta, bar: [max, value] or null}. */
const cards = (page) =>
  page.$$eval("#works .card", (list) =>
    list.map((c) => {
      const bar = c.querySelector("progress");
      return {
        name: c.querySelector(".name").textContent,
        status: c.querySelector(".status").textContent,
        cta: c.querySelector(".cta").textContent,
        bar: bar ? [bar.max, bar.value] : null,
      };
    }),
  );

/** Waits until the card area shows n cards. */
const cardsShown = (page, n) => page.waitForFunction((n) => document.querySelectorAll("#works .card").length === n, n);

/** Waits until the card names read names. */
const cardNames = (page, names) =>
  page.waitForFunction((names) => Array.from(document.querySelectorAll("#works .card .name"), (e) => e.textContent).join("|") === names.join("|"), names);

/** A valid record on the standard bead table; more replaces fields. */
const work = (id, more = {}) => ({ id, stage: "retouch", w: 2, h: 2, name: id, brand: "MARD 221 · 通用", craft: 0, cells: [0, 1, 2, -1], edited: true, time: 1000, ...more });

test("an empty library with the untouched sample shows the sample card alone, which opens the adjust step as it is", async () => {
  const page = await open();
  await cardsShown(page, 1);
  assert.deepEqual(await cards(page), [{ name: "草莓兔兔", status: "示例作品，1506 颗", cta: "打开看看", bar: null }]);
  assert.equal(await page.locator("#allWorks").isVisible(), false);
  const before = await inPage(page, (app) => app.S.wid);
  await page.click("#works .card");
  await until(page, () => location.hash === "#adjust");
  assert.equal(await inPage(page, (app) => app.S.page), "adjust");
  // The same open work: nothing filed, no new identity.
  assert.equal(await inPage(page, (app) => app.S.wid), before);
  assert.equal(await storedValue(page, "tovel-library"), null);
  assert.deepEqual(page.errors, []);
});

test("the demo draws the landing picture over the sample's beads, each on a 728-pixel canvas", async () => {
  const page = await open();
  await until(page, () => {
    const c = document.getElementById("demoBeads");
    return c.width === 728 && c.getContext("2d").getImageData(0, 0, 728, 728).data.some((v) => v > 0);
  });
  const look = await page.evaluate(() => {
    const at = (id, x, y) => Array.from(document.getElementById(id).getContext("2d").getImageData(x, y, 1, 1).data);
    const pic = document.getElementById("demoPicture");
    return { size: [pic.width, pic.height], ground: at("demoPicture", 5, 5), peg: at("demoBeads", 7, 7), edge: at("demoBeads", 0, 0) };
  });
  assert.deepEqual(look.size, [728, 728]);
  // The picture's pink ground; an empty cell is a faint peg in the middle of its 14 pixels, clear at its corner.
  assert.deepEqual(look.ground, [0xff, 0xd9, 0xdc, 255]);
  assert.ok(look.peg[3] > 0 && look.peg[0] > 200, `peg ${look.peg}`);
  assert.equal(look.edge[3], 0);
});

test("two stored works and an edited open work: three cards with the open work first, their texts and a progress bar", async () => {
  const page = await open({
    record: work("me", { name: "手改过的" }),
    library: [
      // 60 × 1 without a specification: 29-peg boards; the first one is made.
      work("a", { name: "<b>粗</b>", w: 60, h: 1, cells: new Array(60).fill(0), zoneDone: { "0,0:0": true }, stage: "make" }),
      work("me", { name: "旧的那份" }),
      work("lost", { brand: "自定 不在了" }),
      work("b", { stage: "prep", cells: [0, 0, -1, -1] }),
    ],
  });
  await cardsShown(page, 3);
  assert.deepEqual(await cards(page), [
    { name: "手改过的", status: "3 颗，3 种颜色", cta: "接着修", bar: null },
    { name: "<b>粗</b>", status: "第 2 块板，拼了 29 颗", cta: "继续拼", bar: [60, 29] },
    { name: "b", status: "2 颗，1 种颜色", cta: "去备豆", bar: null },
  ]);
  // A name is text, never markup.
  assert.equal(await page.locator("#works b b").count(), 0);
  assert.equal(await page.locator("#allWorks").isVisible(), true);
  // A stored work's card opens it at the page of its status, filing the open work first.
  await page.locator("#works .card").nth(1).click();
  await until(page, () => location.hash === "#make");
  assert.equal(await inPage(page, (app) => app.S.wid), "a");
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.id), ["me", "a", "lost", "b"]);
  assert.deepEqual(page.errors, []);
});

test("the sample card of an edited work files the work and starts the sample afresh", async () => {
  const page = await open({ record: work("me", { name: "我的" }) });
  await cardsShown(page, 2);
  assert.deepEqual((await cards(page)).map((c) => c.name), ["我的", "草莓兔兔"]);
  await page.locator("#works .card").nth(1).click();
  await until(page, async () => {
    const { S, pristine } = await import("./app.js");
    return S.wid !== "me" && S.name === "草莓兔兔" && pristine() && location.hash === "#adjust";
  });
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.name), ["我的"]);
});

test("the project dialog renames the open work and files copies named after it", async () => {
  const forty = "一二三四五六七八九十".repeat(4);
  const page = await open({ record: work("me", { name: forty, imageId: "pic" }) }, "#retouch");
  const project = async () => {
    await page.click("#project");
    await until(page, () => document.getElementById("modal").open);
  };
  await project();
  assert.equal(await page.locator("#caption").textContent(), "这幅作品");
  assert.equal(await page.inputValue("#draftName"), forty);
  // Outside an Android client the work can also be saved as a sheet file.
  assert.equal(await page.locator("#sheetSave").count(), 1);
  await page.click("#duplicate");
  await until(page, () => !document.getElementById("modal").open);
  assert.equal(await page.locator("#toast").textContent(), "副本在首页「全部作品」里");
  let library = await storedValue(page, "tovel-library");
  assert.equal(library.length, 1);
  assert.equal(library[0].name, forty.slice(0, 36) + " 副本");
  assert.notEqual(library[0].id, "me");
  // The copy shares the picture; the open work stays as it was.
  assert.equal(library[0].imageId, "pic");
  assert.equal(await inPage(page, (app) => app.S.name), forty);

  // A typed name names the copy; the open work keeps its name.
  await project();
  await page.fill("#draftName", "  试改版 ");
  await page.click("#duplicate");
  library = await storedValue(page, "tovel-library");
  assert.deepEqual(library.map((e) => e.name), ["试改版", forty.slice(0, 36) + " 副本"]);

  // Enter in the field saves the name: title and working copy follow; a blank field keeps the name.
  await project();
  await page.fill("#draftName", "新名字");
  await page.press("#draftName", "Enter");
  await until(page, () => document.getElementById("title").textContent === "新名字");
  assert.equal((await storedValue(page, "tovel-working")).name, "新名字");
  await project();
  await page.fill("#draftName", "   ");
  await page.click("#store");
  assert.equal(await page.locator("#title").textContent(), "新名字");
  assert.deepEqual(page.errors, []);
});

test("the sheet-file button and its note are offered once the sheet writer exists, except in an Android client", async () => {
  const androidAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";
  const cases = [
    // [where, script run first, offered]
    ["a browser", undefined, true],
    // The user agent alone does not make an Android client (only the journal goes by it).
    ["a browser on Android", `Object.defineProperty(navigator, "userAgent", { value: ${JSON.stringify(androidAgent)} });`, true],
    ["the older Android client", "window.TovelAndroid = {};", false],
  ];
  for (const [where, init, offered] of cases) {
    const page = await openStored(h, "#retouch", { record: work("me"), init });
    await inPage(page, (app) => {
      window.sheetNames = [];
      app.provide({ saveSheet: (name) => window.sheetNames.push(name) });
    });
    await page.click("#project");
    await page.fill("#draftName", "图纸名");
    assert.equal(await page.locator("#sheetSave").count(), offered ? 1 : 0, where);
    const note = "副本留在这台设备上，可以放心试改。" + (offered ? "图纸文件可以在另一台设备上用「打开图纸」接着做，不包含原图。" : "");
    assert.equal(await page.locator("#body p.small").textContent(), note, where);
    if (offered) {
      // The sheet is titled with the typed name; the open work keeps its own.
      await page.click("#sheetSave");
      assert.deepEqual(await page.evaluate(() => window.sheetNames), ["图纸名"], where);
      assert.equal(await inPage(page, (app) => app.S.name), "me", where);
    }
    assert.deepEqual(page.errors, [], where);
    await page.context().close();
  }
});

test("while a new work's first grid is owed the project dialog stays shut, so no name or copy goes to the grid of the work before", async () => {
  const page = await openStored(h, "", { record: work("me", { name: "我的" }), init: watchWorkers });
  await cardsShown(page, 2);
  await page.evaluate(() => (window.__hold = true));
  // The sample card starts the sample afresh: its grid is owed while the worker's answer is held.
  await page.locator("#works .card").nth(1).click();
  await until(page, async () => (await import("./app.js")).S.owed && location.hash === "#adjust");
  await page.click("#project");
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), false);
  await page.evaluate(() => {
    window.__hold = false;
    window.__release();
  });
  await until(page, async () => {
    const { S } = await import("./app.js");
    return !S.owed && S.name === "草莓兔兔";
  });
  // Once the grid has come the dialog opens on it.
  await page.click("#project");
  assert.equal(await page.inputValue("#draftName"), "草莓兔兔");
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.name), ["我的"]);
  assert.deepEqual(page.errors, []);
});

/** The works view's rows as their names and status lines. */
const rows = (page) => page.$$eval("#workList .workRow", (list) => list.map((r) => [r.querySelector(".name").textContent, r.querySelector(".status").textContent]));

async function worksView(page) {
  await page.click("#allWorks");
  await until(page, () => document.getElementById("caption").textContent === "全部作品");
}

test("the works view lists every work with its status and time, opens, and renames the open work and another", async () => {
  // 20 December 2024, 09:05 in Shanghai.
  const time = Date.UTC(2024, 11, 20, 1, 5);
  const page = await open({
    record: work("me", { name: "在做的" }),
    library: [work("x", { name: "第一幅", time, stage: "prep" }), work("y", { name: "没时间", time: undefined, cells: [-1, -1, -1, -1] })],
  });
  await cardsShown(page, 3);
  await worksView(page);
  assert.deepEqual(await rows(page), [
    ["在做的", "3 颗，3 种颜色 · 正在做"],
    ["第一幅", "3 颗，3 种颜色 · 12/20 09:05"],
    // No time: the moment 0 of the clock, in local time.
    ["没时间", "还没有画 · 1/1 08:00"],
  ]);

  // Renaming another work rewrites only its entry's name; a blank name keeps the old one.
  await page.locator("#workList .workRow").nth(1).getByText("改名").click();
  assert.equal(await page.locator("#caption").textContent(), "改名");
  assert.equal(await page.inputValue("#rename"), "第一幅");
  await page.fill("#rename", " 改过的 ");
  await page.press("#rename", "Enter");
  await until(page, () => document.getElementById("caption").textContent === "全部作品");
  const library = await storedValue(page, "tovel-library");
  assert.deepEqual(library.map((e) => [e.id, e.name]), [["x", "改过的"], ["y", "没时间"]]);
  assert.deepEqual(library[0], { ...work("x", { time, stage: "prep" }), name: "改过的" });
  await cardNames(page, ["在做的", "改过的", "没时间"]);
  await page.locator("#workList .workRow").nth(2).getByText("改名").click();
  await page.fill("#rename", "  ");
  await page.click("#renameOK");
  assert.deepEqual((await rows(page)).map((r) => r[0]), ["在做的", "改过的", "没时间"]);

  // Renaming the open work renames it and saves the working copy.
  await page.locator("#workList .workRow").nth(0).getByText("改名").click();
  await page.fill("#rename", "新的名字");
  await page.click("#renameOK");
  await page.waitForFunction(() => document.querySelector("#workList .name")?.textContent === "新的名字");
  assert.equal(await inPage(page, (app) => app.S.name), "新的名字");
  assert.equal((await storedValue(page, "tovel-working")).name, "新的名字");

  // Opening the open work only shows its page; opening another opens it at the page of its status.
  await page.locator("#workList .open").nth(0).click();
  await until(page, () => location.hash === "#retouch");
  assert.equal(await inPage(page, (app) => app.S.wid), "me");
  await page.goBack();
  await worksView(page);
  await page.locator("#workList .open").nth(1).click();
  await until(page, () => location.hash === "#prep");
  assert.equal(await inPage(page, (app) => [app.S.wid, app.S.name].join()), "x,改过的");
  assert.deepEqual(page.errors, []);
});

test("deleting works: a shared picture stays while another work uses it; the open work gives way to a fresh sample", async () => {
  const page = await open({
    record: work("me", { name: "在做的", imageId: "p" }),
    library: [work("copy", { name: "副本", imageId: "p" }), work("me", { imageId: "p" }), work("other", { name: "另一幅", imageId: "q" })],
  });
  await inPage(page, async (app) => {
    for (const id of ["p", "q"]) await app.original(id, new Blob([id]));
  });
  const pictures = () =>
    inPage(page, async (app) => {
      const out = {};
      for (const id of ["p", "q"]) out[id] = !!(await app.original(id));
      return out;
    });
  await cardsShown(page, 3);
  await worksView(page);
  const answers = [];
  page.on("dialog", (d) => {
    answers.push(d.message());
    answers.length === 1 ? d.dismiss() : d.accept();
  });
  const remove = async (name) => {
    await page.locator("#workList .workRow", { hasText: name }).getByText("删除").click();
    await page.waitForFunction((n) => !Array.from(document.querySelectorAll("#workList .name")).some((e) => e.textContent === n), name);
  };

  // Cancel keeps everything.
  await page.locator("#workList .workRow", { hasText: "另一幅" }).getByText("删除").click();
  assert.deepEqual(answers, ["删除「另一幅」？删掉后找不回来。"]);
  assert.equal((await storedValue(page, "tovel-library")).length, 3);

  await remove("另一幅");
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.id), ["copy", "me"]);
  await until(page, async () => !(await (await import("./app.js")).original("q")));
  assert.deepEqual(await pictures(), { p: true, q: false });

  // The open work: its entries go, a fresh sample comes in on the same page, its picture stays for the copy.
  await remove("在做的");
  await until(page, async () => {
    const { S, pristine } = await import("./app.js");
    return S.wid !== "me" && pristine() && S.name === "草莓兔兔" && S.imageId === "";
  });
  assert.equal(await inPage(page, (app) => app.S.page), "home");
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.id), ["copy"]);
  const saved = await storedValue(page, "tovel-working");
  assert.equal(saved.imageId, "");
  assert.equal(saved.sample, 2);
  assert.deepEqual((await rows(page)).map((r) => r[0]), ["副本"]);
  assert.deepEqual(await pictures(), { p: true, q: false });
  await cardNames(page, ["副本", "草莓兔兔"]);

  // The last work that refers to the picture takes it along; the empty list says where to begin.
  await remove("副本");
  await until(page, async () => !(await (await import("./app.js")).original("p")));
  assert.equal(await page.locator("#workList").textContent(), "还没有作品，从一张图片开始吧。");
  await cardsShown(page, 1);
  assert.equal(await page.locator("#allWorks").isVisible(), false);
  assert.deepEqual(page.errors, []);
});

test("the deleted open work's own picture goes with the save of the fresh sample that replaces it", async () => {
  const page = await openStored(h, "", { record: work("me", { name: "独一份", imageId: "solo" }), stored: { "tovel-library": [work("me", { imageId: "solo" })] } });
  await inPage(page, (app) => app.original("solo", new Blob(["solo"])));
  page.on("dialog", (d) => d.accept());
  await cardsShown(page, 2);
  await worksView(page);
  await page.locator("#workList .workRow", { hasText: "独一份" }).getByText("删除").click();
  await until(page, async () => !(await (await import("./app.js")).original("solo")));
  const saved = await storedValue(page, "tovel-working");
  assert.deepEqual([saved.name, saved.imageId, saved.sample], ["草莓兔兔", "", 2]);
  assert.deepEqual(await storedValue(page, "tovel-library"), []);
  assert.deepEqual(page.errors, []);
});

test("a copy that does not fit keeps its dialog open; a delete that cannot be written touches no work or picture", async () => {
  const page = await open({ record: work("me", { name: "在做的", imageId: "p" }), library: [work("other", { name: "另一幅", imageId: "q" })] }, "#retouch");
  await inPage(page, async (app) => {
    for (const id of ["p", "q"]) await app.original(id, new Blob([id]));
    // Fill local storage to its last character.
    for (let size = 1 << 20, i = 0; size >= 1; ) {
      try {
        localStorage.setItem(`filler${i}`, "x".repeat(size));
        i++;
      } catch {
        size = Math.floor(size / 2);
      }
    }
  });
  await page.click("#project");
  await page.click("#duplicate");
  assert.equal(await page.locator("#modal").evaluate((m) => m.open), true);
  assert.equal(await page.locator("#toast").textContent(), "本机空间不足，请先删掉几幅旧作品");
  assert.equal(await page.locator("#saved").textContent(), "空间不足，保存失败");
  assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.id), ["other"]);

  await page.click("#close");
  await inPage(page, (app) => app.go("home"));
  // A shorter library still fits a full storage: a delete fails only where storage cannot be written at all.
  await page.evaluate(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException("storage unavailable", "SecurityError");
    };
  });
  page.on("dialog", (d) => d.accept());
  await worksView(page);
  for (const name of ["另一幅", "在做的"]) {
    await page.locator("#workList .workRow", { hasText: name }).getByText("删除").click();
    assert.deepEqual((await storedValue(page, "tovel-library")).map((e) => e.id), ["other"], name);
  }
  assert.deepEqual(await inPage(page, async (app) => [app.S.wid, app.S.name, app.S.imageId, !!(await app.original("p")), !!(await app.original("q"))]), [
    "me", "在做的", "p", true, true,
  ]);
  assert.deepEqual(page.errors, []);
});

test("deleting an old work when storage is full saves the open work's change that did not fit, so it survives a restart", async () => {
  const big = work("old", { name: "占地方的", w: 100, h: 100, cells: new Array(10000).fill(5) });
  const page = await open({ record: work("me", { name: "在做的" }), library: [big] }, "#retouch");
  await page.evaluate(fillStorage);
  // A change that does not fit: the working copy keeps the name before it.
  await inPage(page, (app) => {
    app.S.name = "改过名字的作品".repeat(5);
    app.persist();
  });
  assert.equal(await page.locator("#saved").textContent(), "空间不足，保存失败");
  assert.equal((await storedValue(page, "tovel-working")).name, "在做的");

  // As the notice asks, the user deletes an old work; the freed space takes the open work at once.
  await inPage(page, (app) => app.go("home"));
  page.on("dialog", (d) => d.accept());
  await worksView(page);
  await page.locator("#workList .workRow", { hasText: "占地方的" }).getByText("删除").click();
  await until(page, () => document.getElementById("saved").textContent === "已自动保存在本机");
  await page.reload();
  await firstPage(page);
  assert.equal(await inPage(page, (app) => app.S.name), "改过名字的作品".repeat(5));
  assert.deepEqual(page.errors, []);
});

test("renaming or deleting a work far down a long works view shows the list again where the user was", async () => {
  const library = Array.from({ length: 30 }, (_, i) => work(`w${i}`, { name: `作品${i}`, time: 1000 + i }));
  const page = await openStored(h, "", { record: null, stored: { "tovel-library": library }, width: 390, height: 844 });
  await worksView(page);
  const scrolled = () => page.locator("#modal").evaluate((m) => m.scrollTop);
  const row = (name) => page.locator("#workList .workRow", { hasText: new RegExp(`^${name}`) });
  await row("作品15").scrollIntoViewIfNeeded();
  const at = await scrolled();
  assert.ok(at > 500, "the list is scrolled well down");
  page.on("dialog", (d) => d.accept());
  await row("作品15").getByText("删除").click();
  await page.waitForFunction(() => !Array.from(document.querySelectorAll("#workList .name")).some((e) => e.textContent === "作品15"));
  assert.ok(Math.abs((await scrolled()) - at) < 2, "after a delete");
  await row("作品16").scrollIntoViewIfNeeded();
  const here = await scrolled();
  await row("作品16").getByText("改名").click();
  await page.fill("#rename", "作品16改");
  await page.click("#renameOK");
  await page.waitForFunction(() => Array.from(document.querySelectorAll("#workList .name")).some((e) => e.textContent === "作品16改"));
  assert.ok(here > 500 && Math.abs((await scrolled()) - here) < 2, "after a rename");
  assert.deepEqual(page.errors, []);
});
