// The export page on the real page: PNG and PDF files read back with poppler-utils, the native save
// roads, volumes, templates, a failed PDF writer load and the page's guards around saving.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after } from "node:test";
import { call, withGrid } from "./grid.mjs";
import { harness } from "./harness.mjs";

const h = harness();
const folder = mkdtempSync(join(tmpdir(), "tovel-export-"));
after(() => rmSync(folder, { recursive: true, force: true }));

/**
 * Opens the export page over a w × h grid whose cell (x, y) holds palette index pick(x, y) (−1: empty);
 * the default paints 20 colours in bands of 4 columns and 8 rows.
 */
async function exportPage({ w = 52, h: rows = 52, pick = "((x >> 2) + (y >> 3) * 3) % 20", width = 1280, height = 800, init } = {}) {
  const page = await h.open(width, height, { init });
  await withGrid(page, { w, h: rows });
  await page.evaluate(async ({ w, rows, pick }) => {
    const { S } = await import("./app.js");
    const at = new Function("x", "y", `return ${pick};`);
    const cells = new Int16Array(w * rows);
    const seen = new Map();
    for (let y = 0; y < rows; y++) {
      for (let x = 0; x < w; x++) {
        const id = at(x, y);
        cells[y * w + x] = id;
        if (id >= 0) seen.set(id, (seen.get(id) || 0) + 1);
      }
    }
    Object.assign(S, { cells, w, h: rows, counts: [...seen].sort((a, b) => b[1] - a[1]) });
    window.testGrid = cells;
  }, { w, rows, pick });
  await call(page, "go", "export");
  return page;
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const toastText = (page) => page.waitForFunction(() => {
  const t = document.getElementById("toast");
  return !t.hidden && t.textContent;
}).then((handle) => handle.jsonValue());

/** Clicks the save button and answers the download's suggested name and bytes. */
async function download(page) {
  const [file] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }), page.click("#saveFile")]);
  const path = join(folder, `${Date.now()}-${Math.random().toString(36).slice(2)}`);
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path, bytes: readFileSync(path) };
}

/** [type, data] of every chunk of a PNG file. */
function pngChunks(bytes) {
  const out = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    out.push([bytes.toString("latin1", at + 4, at + 8), bytes.subarray(at + 8, at + 8 + length)]);
    at += 12 + length;
  }
  return out;
}

const poppler = (tool, ...args) => execFileSync(tool, args, { encoding: "latin1", maxBuffer: 1 << 26 });
function pdfInfo(path) {
  const info = {};
  for (const line of execFileSync("pdfinfo", [path], { encoding: "utf8" }).split("\n")) {
    const m = /^([^:]+):\s*(.*)$/.exec(line);
    if (m) info[m[1]] = m[2];
  }
  return info;
}
const pdfText = (path, pageNumber) => execFileSync("pdftotext", ["-f", String(pageNumber), "-l", String(pageNumber), "-layout", path, "-"], { encoding: "utf8" });

/** Renders a millimetre box of a PDF page at 254 dpi (10 pixels per mm); answers {width, pixel(x, y)}. */
function render(path, pageNumber, [x, y, w, h]) {
  const out = join(folder, `render-${Date.now()}`);
  poppler("pdftoppm", "-r", "254", "-f", String(pageNumber), "-l", String(pageNumber), "-x", String(x * 10), "-y", String(y * 10),
    "-W", String(w * 10), "-H", String(h * 10), "-singlefile", path, out);
  const data = readFileSync(out + ".ppm");
  // P6 header: magic, width, height, maximum, each followed by one white space.
  const header = data.toString("latin1", 0, 40).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const width = +header[1], start = header[0].length;
  const pixel = (px, py) => {
    const at = start + (py * width + px) * 3;
    return "#" + [data[at], data[at + 1], data[at + 2]].map((v) => v.toString(16).padStart(2, "0")).join("");
  };
  return { width, height: +header[2], pixel };
}

const palette = (page) => page.evaluate(async () => (await import("./app.js")).S.pal.map(([code, hex]) => [code, hex.toLowerCase()]));

test("the full sheet downloads as a PNG of the planned size with one 300 dpi chunk", async () => {
  const page = await exportPage();
  await page.click("[data-use=png]");
  assert.equal(await text(page, "proofSize"), "4312 × 4600 像素");
  assert.equal(await text(page, "saveFile"), "保存完整图纸");
  const file = await download(page);
  assert.equal(file.name, "Tovel-草莓兔兔-图纸.png");
  const chunks = pngChunks(file.bytes);
  const ihdr = chunks[0][1];
  assert.deepEqual([ihdr.readUInt32BE(0), ihdr.readUInt32BE(4)], [4312, 4600]);
  const phys = chunks.filter(([type]) => type === "pHYs");
  assert.equal(phys.length, 1);
  assert.deepEqual([phys[0][1].readUInt32BE(0), phys[0][1].readUInt32BE(4), phys[0][1][8]], [11811, 11811, 1]);
  assert.ok(chunks.findIndex(([t]) => t === "pHYs") < chunks.findIndex(([t]) => t === "IDAT"));
  assert.equal(await toastText(page), "保存好了");
  assert.deepEqual(page.errors, []);
});

test("the PDF at true size: pages, title, numbers, a sampled cell colour and the 2.8 mm pitch", async () => {
  const page = await exportPage();
  assert.equal(await text(page, "pdfHint"), "每块板一页，豆子 1:1 实寸");
  assert.equal(await text(page, "pages"), "共 2 张 A4。打印比例选 100%，先量一下页脚的 50 mm 标尺。");
  assert.equal(await text(page, "proofSize"), "第 1 页的样子，共 2 页");
  await page.fill("#sheetName", "  兔兔挂件 ");
  await page.click("#extra summary");
  await page.fill("#author", "小林");
  const file = await download(page);
  assert.equal(file.name, "Tovel-兔兔挂件-图纸.pdf");
  const info = pdfInfo(file.path);
  assert.equal(info.Pages, "2");
  assert.equal(info.Title, "兔兔挂件");
  assert.equal(info.Author, "小林");
  assert.match(info["Page size"], /^595\.2\d x 841\.8\d pts \(A4\)/);
  const first = pdfText(file.path, 1);
  assert.match(first, /1\s*\/\s*2/);
  assert.match(first, /\b52\b/);
  assert.match(pdfText(file.path, 2), /2\s*\/\s*2/);

  // Cells start at (15, 50) mm and measure the 2.8 mm pitch: the colour changes every 4 columns,
  // that is every 112 pixels at 10 pixels per mm.
  const pal = await palette(page);
  const strip = render(file.path, 1, [15, 50, 60, 3]);
  const y = 14;
  assert.equal(strip.pixel(14, y), pal[0][1]);
  assert.equal(strip.pixel(4 * 28 + 14, y), pal[1][1]);
  const changes = [];
  for (let x = 1; x < strip.width; x++) {
    // Cell outlines are grey; compare the cell fills a few pixels to each side.
    const left = strip.pixel(x - 4, y), right = strip.pixel(x + 4 < strip.width ? x + 4 : x, y);
    if (left === pal[0][1] && right === pal[1][1]) changes.push(x);
  }
  assert.ok(changes.length > 0 && Math.abs(changes[0] - 112) <= 5, String(changes));
  // The ruler's ends stand 50 mm apart: ticks at 70 and 120 mm.
  const ruler = render(file.path, 1, [65, 252, 60, 4]);
  const dark = [];
  for (let x = 0; x < ruler.width; x++) if (parseInt(ruler.pixel(x, 15).slice(1, 3), 16) < 128) dark.push(x);
  assert.ok(Math.abs(dark[0] - 50) <= 2 && Math.abs(dark[dark.length - 1] - 550) <= 2, `${dark[0]} … ${dark.at(-1)}`);
  assert.deepEqual(page.errors, []);
});

test("identical caption strips are embedded once per document", async () => {
  // Pitch 5 mm: four pages, each with the ruler's two captions.
  const page = await exportPage();
  await page.evaluate(async () => {
    (await import("./app.js")).S.spec.pitch = 5;
  });
  await call(page, "go", "export");
  const file = await download(page);
  assert.equal(pdfInfo(file.path).Pages, "5");
  const list = poppler("pdfimages", "-list", file.path).split("\n").slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  const objects = (w, h) => new Set(list.filter((r) => r[2] === "image" && r[3] === w && r[4] === h).map((r) => r[10]));
  assert.equal(objects("1440", "156").size, 1); // the heading
  assert.equal(objects("1080", "55").size, 2); // the ruler's two captions, on every page
  assert.equal(objects("1413", "55").size, 5); // each page's own caption
  assert.equal(list.filter((r) => r[3] === "1080").length, 8);
  // Canvases go in as PNG: no JPEG anywhere, and the heading keeps its transparent rows as a mask.
  assert.deepEqual(list.filter((r) => r[8] === "jpeg"), []);
  assert.ok(list.some((r) => r[2] === "smask" && r[3] === "1440"));
});

test("a 500 × 500 work is split into six volumes; volume 2 holds pages 20 to 38 and the whole list", async () => {
  const page = await exportPage({ w: 500, h: 500, pick: "(x + y) % 7" });
  const volumes = await page.evaluate(() => Array.from(document.querySelectorAll("#volume option"), (o) => [o.value, o.textContent]));
  assert.equal(volumes.length, 6);
  assert.deepEqual(volumes[0], ["0", "第 1 份 · 图纸 1–19，共 100"]);
  assert.deepEqual(volumes[5], ["95", "第 6 份 · 图纸 96–100，共 100"]);
  assert.equal(await text(page, "pages"), "这一份共 20 张 A4。打印比例选 100%，先量一下页脚的 50 mm 标尺。");
  await page.selectOption("#volume", "19");
  const file = await download(page);
  assert.equal(file.name, "Tovel-草莓兔兔 · 卷 2-图纸.pdf");
  const info = pdfInfo(file.path);
  assert.equal(info.Pages, "20");
  assert.equal(info.Title, "草莓兔兔 · 卷 2");
  // Page 20 of the work is the last board of the second board row: columns 469 to 500.
  const first = pdfText(file.path, 1);
  assert.match(first, /1\s*\/\s*20/);
  assert.match(first, /\b469\b/);
  assert.match(first, /\b500\b/);
  assert.match(pdfText(file.path, 20), /20\s*\/\s*20/);
  // Choosing another purpose and back keeps the chosen volume.
  await page.click("[data-use=png]");
  await page.click("[data-use=pdf]");
  assert.equal(await page.inputValue("#volume"), "19");
  assert.deepEqual(page.errors, []);
});

test("the volume choice has room for its longest entry, wide, in the smaller panel and narrow", async () => {
  for (const [width, height] of [[1280, 800], [1100, 800], [390, 844]]) {
    const page = await exportPage({ w: 500, h: 500, pick: "(x + y) % 7", width, height });
    const fit = await page.evaluate(() => {
      const select = document.getElementById("volume");
      const css = getComputedStyle(select);
      const measure = document.createElement("canvas").getContext("2d");
      measure.font = `${css.fontWeight} ${css.fontSize} ${css.fontFamily}`;
      const room = select.clientWidth - parseFloat(css.paddingLeft) - parseFloat(css.paddingRight);
      return { room, widest: Math.max(...Array.from(select.options, (o) => measure.measureText(o.textContent).width)) };
    });
    assert.ok(fit.widest <= fit.room, `${width} px: an entry of ${fit.widest} px in ${fit.room} px`);
    await page.context().close();
  }
});

test("saving through a native bridge hands over the same bytes as the download", async () => {
  const plain = await exportPage({ w: 30, h: 20 });
  await plain.click("[data-use=png]");
  const downloaded = (await download(plain)).bytes;

  const init = () => {
    window.saves = [];
    window.nativeBridge = { call: (method, ext, data) => (window.saves.push({ method, ext, data }), Promise.resolve(true)) };
  };
  const bridged = await exportPage({ w: 30, h: 20, init });
  await bridged.click("[data-use=png]");
  await bridged.click("#saveFile");
  assert.equal(await toastText(bridged), "保存好了");
  const [save] = await bridged.evaluate(() => window.saves);
  assert.deepEqual([save.method, save.ext], ["Studio.Save", "png"]);
  assert.ok(Buffer.from(save.data, "base64").equals(downloaded));
  assert.deepEqual([...plain.errors, ...bridged.errors], []);
});

test("the native roads' answers: cancelled, refused with the host's text, and the older client's text 'false'", async () => {
  const init = () => {
    window.answers = [async () => false, async () => { throw Object.assign(new Error("格式无效"), { name: "CallError" }); }];
    window.nativeBridge = { call: () => window.answers.shift()() };
  };
  const page = await exportPage({ w: 20, h: 20, init });
  await page.click("[data-use=effect]");
  await page.click("#saveFile");
  assert.equal(await toastText(page), "没有保存，请重试");
  await page.evaluate(() => (document.getElementById("toast").hidden = true));
  await page.click("#saveFile");
  assert.equal(await toastText(page), "格式无效");

  const older = await exportPage({ w: 20, h: 20, init: () => { window.TovelAndroid = { save: (ext, data) => (window.saved = [ext, data.length], "false") }; } });
  await older.click("#saveFile");
  assert.equal(await toastText(older), "没有保存，请重试");
  assert.equal((await older.evaluate(() => window.saved))[0], "pdf");
  assert.deepEqual([...page.errors, ...older.errors], []);
});

test("a failed load of the PDF writer says so, and the next save loads it", async () => {
  const page = await exportPage({ w: 20, h: 20 });
  await page.route("**/pdf.min.js", (route) => route.abort());
  await page.click("#saveFile");
  assert.equal(await toastText(page), "无法加载 PDF 模块");
  assert.equal(await text(page, "saveFile"), "保存分板 PDF");
  await page.unroute("**/pdf.min.js");
  const file = await download(page);
  assert.equal(pdfInfo(file.path).Pages, "2");
  assert.deepEqual(page.errors, []);
});

test("while a save runs its button stays busy, whatever the preview does", async () => {
  const page = await exportPage({ w: 20, h: 20 });
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/pdf.min.js", async (route) => {
    await held;
    await route.continue();
  });
  await page.click("#saveFile");
  assert.equal(await text(page, "saveFile"), "正在生成…");
  await page.click("#extra summary");
  await page.fill("#author", "小林"); // an input previews on the next frame
  await page.click("[data-use=pdf]"); // a purpose button previews at once
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await text(page, "saveFile"), "正在生成…");
  assert.equal(await page.isDisabled("#saveFile"), true);
  const done = page.waitForEvent("download");
  release();
  await done;
  await page.waitForFunction(() => document.getElementById("saveFile").textContent === "保存分板 PDF");
  assert.equal(await page.isDisabled("#saveFile"), false);
});

test("templates keep the style options and logo, replace by title and leave the name alone", async () => {
  const page = await exportPage({ w: 20, h: 20 });
  await page.click("#extra summary");
  await page.selectOption("#template", "ink");
  assert.equal(await page.inputValue("#accent"), "#333333");
  await page.fill("#author", "小林");
  await page.fill("#stamp", "样图");
  await page.selectOption("#interval", "5");
  await page.uncheck("#stats");
  await page.setInputFiles("#logo", { name: "logo.png", mimeType: "image/png", buffer: await logoPng(page) });
  // The fitted logo stands at the heading's top right, in place of the product tag.
  await logoShown(page);
  const saveAs = async (name) => {
    await page.click("#remember");
    await page.fill("#templateName", name);
    await page.press("#templateName", "Enter");
    assert.equal(await toastText(page), "模板存好了");
    await page.evaluate(() => (document.getElementById("toast").hidden = true));
  };
  await saveAs("  店铺 ");
  await saveAs("第二个");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tovel-templates")));
  assert.deepEqual(stored.map((t) => t.title), ["店铺", "第二个"]);
  assert.equal(stored[0].layout, "ink");
  assert.deepEqual(Object.keys(stored[0].values), ["accent", "author", "stamp", "note", "codes", "stats", "interval", "lineColor", "actual", "pack"]);
  assert.deepEqual([stored[0].values.author, stored[0].values.stats, stored[0].values.interval], ["小林", false, "5"]);
  assert.match(stored[0].logo, /^data:image\/png;base64,/);

  // A change, then the first template again: its values come back, the sheet name stays.
  await page.fill("#sheetName", "我的名字");
  await page.fill("#author", "别人");
  await page.check("#stats");
  await page.click("#forgetLogo");
  await page.selectOption("#template", "saved0");
  assert.deepEqual([await page.inputValue("#author"), await page.isChecked("#stats"), await page.inputValue("#sheetName")], ["小林", false, "我的名字"]);
  await logoShown(page);

  // Saving under an existing title without a logo keeps its place and drops its logo.
  await page.click("#forgetLogo");
  await saveAs("店铺");
  const again = await page.evaluate(() => JSON.parse(localStorage.getItem("tovel-templates")));
  assert.deepEqual(again.map((t) => t.title), ["店铺", "第二个"]);
  assert.equal(again[0].logo, undefined);
  assert.equal(await page.inputValue("#template"), "saved0");
  assert.deepEqual(page.errors, []);
});

test("the logo is chosen through a captioned button, and the same file again after a template took it away", async () => {
  const page = await exportPage({ w: 20, h: 20 });
  await page.click("#extra summary");
  await page.click("#remember");
  await page.fill("#templateName", "没有标志");
  await page.press("#templateName", "Enter");
  assert.equal(await toastText(page), "模板存好了");
  await page.evaluate(() => (document.getElementById("toast").hidden = true));
  // No platform file control with its own words: the field hides behind the button.
  assert.equal(await page.isVisible("#logo"), false);
  assert.equal(await page.textContent("#logoPick"), "选择图片");
  const pick = async (file) => {
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#logoPick")]);
    await chooser.setFiles(file);
  };
  const logo = { name: "logo.png", mimeType: "image/png", buffer: await logoPng(page) };

  await pick(logo);
  await logoShown(page);
  // The field is empty again at once, so that choosing logo.png again is a change.
  assert.equal(await page.evaluate(() => document.getElementById("logo").files.length), 0);
  await page.selectOption("#template", "saved0");
  await logoShown(page, false);
  await pick(logo);
  await logoShown(page);

  await pick({ name: "broken.png", mimeType: "image/png", buffer: Buffer.from("not a picture") });
  assert.equal(await toastText(page), "标志图片打不开");
  await logoShown(page, false);
  assert.deepEqual(page.errors, []);
});

/** Waits until the fitted logo (320 × 80) stands, or no longer stands, at the preview's top right. */
function logoShown(page, shown = true) {
  return page.waitForFunction((shown) => {
    const canvas = document.getElementById("proofCanvas");
    const k = canvas.width / 1380;
    const [r, g, b] = canvas.getContext("2d").getImageData(Math.round((1380 - 142) * k), Math.round(36 * k), 1, 1).data;
    return (r < 60 && g > 80 && b > 70) === shown;
  }, shown);
}

/** A 400 × 100 PNG made by the page's own canvas. */
async function logoPng(page) {
  const data = await page.evaluate(() => {
    const c = document.createElement("canvas");
    c.width = 400;
    c.height = 100;
    const g = c.getContext("2d");
    g.fillStyle = "#176758";
    g.fillRect(0, 0, 400, 100);
    return c.toDataURL("image/png").split(",")[1];
  });
  return Buffer.from(data, "base64");
}

test("guards around saving: a grid without beads, an invalid pack size, the narrow breakpoint", async () => {
  const page = await exportPage({ w: 20, h: 20, pick: "-1", width: 1280, height: 800 });
  await page.click("#saveFile");
  assert.equal(await toastText(page), "先画几格再导出");

  const sheet = await exportPage({ w: 20, h: 20 });
  await sheet.fill("#sheetName", "新名字");
  await sheet.click("#extra summary");
  await sheet.fill("#pack", "0");
  await sheet.click("#extra summary"); // closed again
  await sheet.click("#saveFile");
  assert.equal(await sheet.evaluate(() => document.getElementById("extra").open), true);
  assert.equal(await sheet.evaluate(() => document.getElementById("pack").validity.valid), false);
  // Crossing into the narrow layout prepares the form again but keeps what was typed.
  await sheet.setViewportSize({ width: 390, height: 844 });
  await sheet.waitForFunction(() => matchMedia("(max-width: 760px)").matches);
  await sheet.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  assert.deepEqual([await sheet.inputValue("#sheetName"), await sheet.inputValue("#pack")], ["新名字", "0"]);
  // Leaving and entering again returns to the work's name and the stock's pack size.
  await call(sheet, "go", "retouch");
  await call(sheet, "go", "export");
  assert.deepEqual([await sheet.inputValue("#sheetName"), await sheet.inputValue("#pack")], ["草莓兔兔", "100"]);
  assert.deepEqual([...page.errors, ...sheet.errors], []);
});

test("a tall one-column picture's preview keeps to 1500 pixels", async () => {
  const page = await exportPage({ w: 1, h: 500, pick: "0" });
  await page.click("[data-use=png]");
  const size = await page.evaluate(() => [document.getElementById("proofCanvas").width, document.getElementById("proofCanvas").height]);
  assert.deepEqual(size, [354, 1500]);
  assert.equal(await text(page, "proofSize"), "1380 × 5852 像素。格子太小，图片里不写色号，想看色号请用 PDF");
});

test("the preview follows a change of the open work that lands while the page is on screen", async () => {
  const page = await exportPage({ w: 104, h: 52 });
  assert.equal(await text(page, "proofSize"), "第 1 页的样子，共 3 页");
  // A committed size change converts the sample again; its grid goes in while the export page shows.
  await page.evaluate(() => document.querySelector('#density [data-size="29"]').click());
  await page.waitForFunction(() => document.getElementById("proofSize").textContent === "第 1 页的样子，共 2 页");
  assert.equal(await page.evaluate(async () => (await import("./app.js")).S.w), 29);
  assert.equal(await text(page, "pdfHint"), "每块板一页，豆子 1:1 实寸");
  assert.deepEqual(page.errors, []);
});
