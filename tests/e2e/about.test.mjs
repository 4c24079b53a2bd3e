// The about dialog and the update button in each environment the page runs in, with the host's objects
// and the worker registry stood in for by the test: what the dialog says, which update road the button
// takes, what start-up does with workers, and the native road's states.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { launch } from "./browser.mjs";
import { until } from "./grid.mjs";
import { pageFolder } from "./serve.mjs";
import { site } from "./site.mjs";

let browser, server;
before(async () => {
  browser = await launch();
  server = await site(pageFolder, { mounts: ["/", "/_tovel/"] });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const lead = "编辑器 v1.3.5 · 网页和手机浏览器可直接使用。桌面版为首发测试包，未做 Windows 商业签名或 Apple 公证。";
const bridgeNote = "一次检查即可更新客户端和内置编辑器。请按安卓系统提示确认安装。";
const olderNote = "当前是旧版客户端，请点击上方 Android 下载并覆盖安装 Tovel Android 版。请勿卸载，以免丢失本地数据。";
const downloads = [
  ["Windows · x64", "https://tovel.app/downloads/windows.exe"],
  ["macOS · Apple 芯片 / Intel", "https://tovel.app/downloads/mac.zip"],
  ["Android · 10 及以上", "https://tovel.app/downloads/android.apk"],
];

// Runs before the page's scripts: the environment's objects, and a worker registry that records calls.
function standIns({ bridge = false, android = false, older = false, version = "2.4.0" }) {
  window.seen = [];
  window.answers = {
    "Studio.Version": () => (version ? Promise.resolve(version) : Promise.reject(new Error("no version"))),
    "Studio.Update": () => Promise.resolve("已是最新版本"),
  };
  if (android) Object.defineProperty(Navigator.prototype, "userAgent", { get: () => "Mozilla/5.0 (Linux; Android 14) Mobile" });
  if (bridge) window.nativeBridge = { call: (method) => (seen.push(method), answers[method]()) };
  if (older) window.TovelAndroid = {};
  const workers = navigator.serviceWorker;
  workers.register = (url) => (seen.push("register " + url), Promise.resolve(undefined));
  workers.getRegistration = (scope) => {
    seen.push("getRegistration " + (scope === undefined ? "of the page" : new URL(scope).pathname));
    const registration = { scope, unregister: async () => seen.push("unregister " + new URL(scope).pathname) };
    return Promise.resolve(scope ? registration : undefined);
  };
}

async function open(path, environment) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: "block" });
  await context.addInitScript(standIns, environment);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(server.url + path);
  await until(page, async () => (await import("./app.js")).S.opened);
  return page;
}

/** The dialog body's children in order, as tag and text. */
const bodyParts = (page) =>
  page.$$eval("#body > *", (els) => els.map((el) => [el.tagName.toLowerCase(), el.textContent]));

const seen = (page) => page.evaluate(() => window.seen.slice());

test("each environment: the dialog's texts, what start-up does with workers, and the update button's road", async () => {
  const webRoad = ["getRegistration of the page"];
  const cases = [
    { name: "browser", path: "/", env: {}, start: ["register sw.js"], lead, note: null, road: webRoad, toast: "请联网刷新页面获取更新" },
    { name: "browser on an Android phone", path: "/", env: { android: true }, start: ["register sw.js"], lead, note: null, road: webRoad, toast: "请联网刷新页面获取更新" },
    { name: "older Android client", path: "/", env: { android: true, older: true }, start: ["register sw.js"], lead, note: olderNote, road: webRoad, toast: "请联网刷新页面获取更新" },
    { name: "older client under /_tovel/", path: "/_tovel/", env: { android: true, older: true }, start: ["register sw.js"], lead, note: olderNote, road: webRoad, toast: "请联网刷新页面获取更新" },
    { name: "desktop host", path: "/", env: { bridge: true }, start: [], lead, note: null, road: ["Studio.Update"], toast: "已是最新版本" },
    { name: "Android shell on the site", path: "/", env: { bridge: true, android: true }, start: [], lead, note: bridgeNote, road: ["Studio.Update"], toast: "已是最新版本" },
    {
      name: "Android shell's own editor", path: "/_tovel/", env: { bridge: true, android: true },
      start: ["getRegistration /", "unregister /"], lead: "安卓客户端 v2.4.0 · 内置编辑器 v1.3.5", asks: true,
      note: bridgeNote, road: ["Studio.Update"], toast: "已是最新版本",
    },
    {
      name: "Android shell's own editor, version unknown", path: "/_tovel/", env: { bridge: true, android: true, version: null },
      start: ["getRegistration /", "unregister /"], lead: "内置编辑器 v1.3.5", asks: true,
      note: bridgeNote, road: ["Studio.Update"], toast: "已是最新版本",
    },
  ];
  for (const c of cases) {
    const page = await open(c.path, c.env);
    assert.deepEqual(await seen(page), c.start, c.name);
    await page.click("#apps");
    assert.equal(await page.textContent("#caption"), "Tovel客户端", c.name);
    if (c.asks) await page.waitForFunction((text) => document.getElementById("aboutLead").textContent === text, c.lead);
    const expected = [
      ["p", c.lead],
      ...downloads.map(([title]) => ["a", title]),
      ...(c.note ? [["p", c.note]] : []),
      ["button", "检查更新"],
      ["a", "开源许可与色卡来源"],
    ];
    assert.deepEqual(await bodyParts(page), expected, c.name);
    const asked = c.asks ? ["Studio.Version"] : [];
    assert.deepEqual(await seen(page), [...c.start, ...asked], c.name);

    await page.click("#update");
    await page.waitForFunction(() => !document.getElementById("update").disabled);
    assert.deepEqual(await seen(page), [...c.start, ...asked, ...c.road], c.name);
    assert.equal(await page.textContent("#toast"), c.toast, c.name);
    assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test("the download and notices links open in a new window that has no way back to the page", async () => {
  const page = await open("/", {});
  await page.click("#apps");
  const links = await page.$$eval("#body a", (as) =>
    as.map((a) => [a.textContent, a.getAttribute("href"), a.target, a.rel, a.lastElementChild?.tagName ?? null]),
  );
  assert.deepEqual(links, [
    ...downloads.map(([title, href]) => [title, href, "_blank", "noopener", "svg"]),
    ["开源许可与色卡来源", "notices.txt", "_blank", "noopener", null],
  ]);
  await page.click("#close");
  for (const selector of ["#about a[href='notices.txt']", "#body a[href='notices.txt']"]) {
    if (selector.startsWith("#body")) await page.click("#apps");
    const [popup] = await Promise.all([page.context().waitForEvent("page"), page.click(selector)]);
    await popup.waitForLoadState();
    assert.equal(new URL(popup.url()).pathname, "/notices.txt");
    assert.equal(await popup.evaluate(() => window.opener), null);
    await popup.close();
  }
  await page.context().close();
});

test("the native road: busy while the host checks, one check at a time across a reopened dialog, answer or failure as a toast", async () => {
  const page = await open("/", { bridge: true });
  await page.evaluate(() => {
    answers["Studio.Update"] = () => new Promise((resolve, reject) => Object.assign(window, { resolve, reject }));
  });
  const button = () => page.$eval("#update", (b) => [b.textContent, b.disabled]);
  await page.click("#apps");
  await page.click("#update");
  assert.deepEqual(await button(), ["检查并校验更新…", true]);
  await page.click("#close");
  await page.click("#apps");
  assert.deepEqual(await button(), ["检查并校验更新…", true]);
  await page.$eval("#update", (b) => b.click());
  await page.click("#close");
  // The dialog is closed when the answer comes; the answer still shows.
  await page.evaluate(() => resolve("当前版本未启用更新"));
  await page.waitForFunction(() => !document.getElementById("toast").hidden);
  assert.equal(await page.textContent("#toast"), "当前版本未启用更新");
  assert.deepEqual(await seen(page), ["Studio.Update"]);

  await page.click("#apps");
  assert.deepEqual(await button(), ["检查更新", false]);
  await page.click("#update");
  await page.evaluate(() => reject(new Error("signature does not match")));
  await page.waitForFunction(() => !document.getElementById("update").disabled);
  assert.equal(await page.textContent("#toast"), "更新检查或校验失败；请稍后重试或下载完整包覆盖安装");
  assert.deepEqual(await button(), ["检查更新", false]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("in the desktop window the notices show in the dialog, since it opens no second window", async () => {
  const page = await open("/", { bridge: true });
  const notices = readFileSync(join(pageFolder, "notices.txt"), "utf8");
  for (const selector of ["#about a[href='notices.txt']", "#body a[href='notices.txt']"]) {
    if (selector.startsWith("#body")) await page.click("#apps");
    await page.click(selector);
    await page.waitForSelector("#body pre");
    assert.equal(await page.textContent("#caption"), "开源许可与色卡来源");
    assert.equal(await page.textContent("#body pre"), notices);
    // Long licence lines wrap inside the dialog instead of running out of sight.
    const [shown, whole] = await page.$eval("#body pre", (pre) => [pre.clientWidth, pre.scrollWidth]);
    assert.ok(whole <= shown, `${whole} px of text in ${shown} px`);
    await page.click("#close");
  }
  assert.equal(page.context().pages().length, 1);
  await page.context().close();
});
