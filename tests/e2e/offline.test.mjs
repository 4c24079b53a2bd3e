// The browser edition's offline cache, with real service workers against a real local server: what the
// first visit caches, offline loads, a build whose file does not match its digest, an update that
// fetches only what changed, what the worker leaves to the network, the update button's web road, a
// server that redirects the index page, and the Android client removing the worker of its old web view.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch } from "./browser.mjs";
import { until } from "./grid.mjs";
import { pageFolder } from "./serve.mjs";
import { site } from "./site.mjs";
import { assetNames, writeWorker } from "../../web/tools/worker-script.mjs";

let browser;
const folders = [];
const servers = [];

before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
  for (const s of servers) await s.close();
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

/** A copy of the built page folder that a test may change, with its cache name and digests. */
function build() {
  const folder = mkdtempSync(join(tmpdir(), "tovel-offline-"));
  folders.push(folder);
  cpSync(pageFolder, folder, { recursive: true });
  return { folder, ...writeWorker(folder) };
}

async function serve(folder, options) {
  const server = await site(folder, options);
  servers.push(server);
  return server;
}

/** A page in a fresh browser profile, with its errors, loads and confirm questions recorded. */
async function visit(url, { workers = "allow", confirm = "accept" } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: workers });
  const page = await context.newPage();
  Object.assign(page, { errors: [], loads: 0, questions: [] });
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.on("load", () => page.loads++);
  page.on("dialog", (d) => {
    page.questions.push(d.message());
    return page.answer === "dismiss" ? d.dismiss() : d.accept();
  });
  page.answer = confirm;
  await page.goto(url);
  await started(page);
  return page;
}

/** The page has started and shown its first page: the engine, the sample and the main module all ran. */
async function started(page) {
  await until(page, async () => !!document.querySelector("#back svg") && (await import("./app.js")).S.opened);
}

/** Waits until the page's registration has an activated worker. */
function activated(page) {
  return page.evaluate(async () => {
    const worker = (await navigator.serviceWorker.ready).active;
    if (worker.state !== "activated")
      await new Promise((r) => worker.addEventListener("statechange", () => worker.state === "activated" && r()));
  });
}

/** The origin's caches with the addresses each holds. */
function caches(page) {
  return page.evaluate(async () => {
    const all = {};
    for (const name of await self.caches.keys())
      all[name] = (await (await self.caches.open(name)).keys()).map((r) => r.url).sort();
    return all;
  });
}

/** Runs the update button once and answers the toast it ends with. */
async function pressUpdate(page) {
  await page.click("#apps");
  await page.click("#update");
  await page.waitForFunction(() => !document.getElementById("update").disabled);
  const note = await page.evaluate(() => !document.getElementById("toast").hidden && document.getElementById("toast").textContent);
  await page.click("#close");
  return note;
}

/** Asks the registration to check for a new build and answers where that build's install ended. */
function installNext(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const found = new Promise((r) => registration.addEventListener("updatefound", () => r(registration.installing)));
    await registration.update();
    const worker = await found;
    return new Promise((r) => {
      const settled = () => worker.state !== "installing" && r(worker.state);
      settled();
      worker.addEventListener("statechange", settled);
    });
  });
}

const addressesOf = (base) => assetNames.map((n) => base + n).sort();

test("the first visit caches the 18 files under one cache, takes no control and does not reload; offline the page and its manifest load", async () => {
  const { folder, version } = build();
  const server = await serve(folder);
  const base = server.url + "/app/";
  const page = await visit(base);
  await activated(page);
  assert.equal(assetNames.length, 18);
  // The page folder holds exactly the listed files and the worker itself.
  assert.deepEqual(readdirSync(pageFolder).sort(), [...assetNames, "sw.js"].sort());
  assert.match(version, /^tovel-[0-9a-f]{16}$/);
  assert.deepEqual(await caches(page), { [version]: addressesOf(base) });
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
  assert.equal(page.loads, 1);

  // The installable application: its manifest and three square icons of the sizes it names, from the cache.
  server.down = true;
  await page.reload();
  await started(page);
  const manifest = await page.evaluate(async () => {
    const answer = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
    for (const icon of answer.icons) {
      const picture = new Image();
      picture.src = icon.src;
      await picture.decode();
      icon.drawn = `${picture.naturalWidth}x${picture.naturalHeight}`;
    }
    return answer;
  });
  assert.deepEqual(manifest, {
    name: "Tovel · divo", short_name: "Tovel", display: "standalone", start_url: "./", scope: "./",
    theme_color: "#fbfaf7", background_color: "#fbfaf7",
    icons: [
      { src: "./icon-192.png", type: "image/png", sizes: "192x192", drawn: "192x192" },
      { src: "./icon-512.png", type: "image/png", sizes: "512x512", drawn: "512x512" },
      { src: "./icon.png", type: "image/png", sizes: "1024x1024", drawn: "1024x1024" },
    ],
  });

  for (const address of [base, base + "?from=share#adjust", base + "index.html", base + "index.html?x=1"]) {
    await page.goto(address);
    await started(page);
    assert.equal(await page.title(), "Tovel · divo", address);
  }
  assert.deepEqual(page.errors, []);
});

test("a file that does not match its digest fails the new build's install; the previous cache stays in charge", async () => {
  const first = build();
  const server = await serve(first.folder);
  const page = await visit(server.url + "/app/");
  await activated(page);
  const style = readFileSync(join(first.folder, "style.css"), "utf8");

  // The next build lists a changed style sheet, but the server hands out other bytes.
  appendFileSync(join(first.folder, "style.css"), "\n/* next build */\n");
  const next = writeWorker(first.folder);
  writeFileSync(join(first.folder, "style.css"), style + "\n/* tampered */\n");
  assert.notEqual(next.version, first.version);
  assert.equal(await installNext(page), "redundant");
  const outcome = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return { waiting: registration.waiting, active: registration.active.state };
  });
  assert.deepEqual(outcome, { waiting: null, active: "activated" });
  assert.deepEqual(Object.keys(await caches(page)), [first.version]);

  server.down = true;
  await page.reload();
  await started(page);
  assert.equal(await page.evaluate(() => fetch("style.css").then((r) => r.text())), style);
  assert.deepEqual(page.errors, []);
});

test("a new build that changes one file fetches only that file and takes over once the user agrees", async () => {
  const { folder, version } = build();
  const server = await serve(folder);
  const base = server.url + "/app/";
  const page = await visit(base, { confirm: "dismiss" });
  await activated(page);
  await page.reload();
  await started(page);

  // Another application's cache on the same origin, which no build of the page may touch.
  await page.evaluate(() => self.caches.open("other-app").then((c) => c.put("/other", new Response("theirs"))));

  // The style sheet also sits in the browser's HTTP cache from the first visit: the install must not
  // take that old copy.
  appendFileSync(join(folder, "style.css"), "\n/* next build */\n");
  const next = writeWorker(folder);
  server.log.length = 0;
  // The update button's check finds the new build still installing and answers nothing yet; the page
  // asks once the build has installed. This time the user declines, and it keeps waiting.
  const asked = page.waitForEvent("dialog");
  assert.equal(await pressUpdate(page), false);
  await asked;
  assert.ok(await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting));
  const fetched = server.log.filter((l) => !l.endsWith("/app/sw.js"));
  assert.deepEqual(fetched, [`GET 127.0.0.1:${server.port} /app/style.css`]);

  // The next check asks again; on OK the new build takes over and the page reloads once.
  page.answer = "accept";
  const reloaded = page.waitForEvent("load");
  await page.click("#apps");
  await page.click("#update");
  await reloaded;
  await started(page);
  assert.deepEqual(page.questions, Array(2).fill("新版编辑器已准备好。请确认草稿已保存，立即更新？"));
  await activated(page);
  const held = await caches(page);
  assert.deepEqual(Object.keys(held).sort(), [next.version, "other-app"].sort());
  assert.deepEqual(held["other-app"], [base.replace(/app\/$/, "other")]);
  assert.notEqual(next.version, version);
  assert.deepEqual(held[next.version], addressesOf(base));
  server.down = true;
  assert.match(await page.evaluate(() => fetch("style.css").then((r) => r.text())), /next build \*\/\n$/);
  assert.equal(page.loads, 3);
  assert.deepEqual(page.errors, []);
});

test("the worker answers only GETs of its own origin inside its scope, of the listed files", async () => {
  const { folder } = build();
  const server = await serve(folder, { mounts: ["/", "/app/"] });
  const page = await visit(server.url + "/app/");
  await activated(page);
  await page.reload();
  await started(page);
  server.log.length = 0;
  const other = `http://localhost:${server.port}/app/style.css`;
  await page.evaluate(async (other) => {
    for (const [address, init] of [
      ["style.css?v=2", {}], // from the cache
      ["style.css", { method: "POST", body: "x" }],
      ["style.css", { method: "HEAD" }],
      [other, {}],
      ["/style.css", {}], // outside the scope
      ["unlisted.txt", {}],
    ])
      await fetch(address, init);
  }, other);
  const host = `127.0.0.1:${server.port}`;
  assert.deepEqual(server.log, [
    `POST ${host} /app/style.css`,
    `HEAD ${host} /app/style.css`,
    `GET localhost:${server.port} /app/style.css`,
    `GET ${host} /style.css`,
    `GET ${host} /app/unlisted.txt`,
  ]);
});

test("the update button's web road: busy while it checks, newest, no network, no worker", async () => {
  const { folder } = build();
  const server = await serve(folder);
  const page = await visit(server.url + "/app/");
  await activated(page);

  // While the check runs the button is busy, also in the dialog opened again, and no second check starts.
  const release = server.hold("/app/sw.js");
  server.log.length = 0;
  await page.click("#apps");
  await page.click("#update");
  const busy = () => page.$eval("#update", (b) => [b.textContent, b.disabled]);
  assert.deepEqual(await busy(), ["检查中…", true]);
  await page.click("#close");
  await page.click("#apps");
  assert.deepEqual(await busy(), ["检查中…", true]);
  await page.$eval("#update", (b) => b.click());
  release();
  await page.waitForFunction(() => !document.getElementById("update").disabled);
  assert.deepEqual(await busy(), ["检查更新", false]);
  assert.equal(await page.textContent("#toast"), "编辑器已是最新版本");
  assert.equal(server.log.filter((l) => l.endsWith("/app/sw.js")).length, 1);
  await page.click("#close");

  server.down = true;
  assert.equal(await pressUpdate(page), "更新检查失败，请稍后重试");
  server.down = false;

  const blocked = await visit(server.url + "/app/", { workers: "block" });
  assert.equal(await pressUpdate(blocked), "请联网刷新页面获取更新");
  assert.deepEqual([...page.errors, ...blocked.errors], []);
});

test("behind a server that redirects the index page to its folder, the cached page still loads, online and offline", async () => {
  const { folder } = build();
  const server = await serve(folder, { redirectIndex: true });
  const page = await visit(server.url + "/app/");
  await activated(page);
  assert.ok(server.log.includes(`GET 127.0.0.1:${server.port} /app/index.html`), "the install asked for the index page");
  await page.reload();
  await started(page);
  assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
  server.down = true;
  await page.goto(server.url + "/app/index.html");
  await started(page);
  assert.deepEqual(page.errors, []);
});

test("the Android client's own editor removes the worker its old web view registered for the site, and keeps the site's storage", async () => {
  const { folder, version } = build();
  const server = await serve(folder, { mounts: ["/", "/_tovel/"] });
  const page = await visit(server.url + "/");
  await activated(page);
  await page.evaluate(() => localStorage.setItem("tovel-test-mark", "kept"));

  await page.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, "userAgent", { get: () => "Mozilla/5.0 (Linux; Android 14) Mobile" });
    window.nativeBridge = { call: () => Promise.reject(new Error("not in this test")) };
  });
  await page.goto(server.url + "/_tovel/");
  await started(page);
  await until(page, async () => (await navigator.serviceWorker.getRegistrations()).length === 0);
  assert.equal(await page.evaluate(() => localStorage.getItem("tovel-test-mark")), "kept");
  assert.deepEqual(Object.keys(await caches(page)), [version]);
  assert.deepEqual(page.errors, []);
});
