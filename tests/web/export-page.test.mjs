// The export page's arithmetic: page splits and volumes, its lines of text, the form's job, one page
// as its own job, and the template list.
import { test } from "node:test";
import assert from "node:assert/strict";
import { firstBeadPage, formJob, packNumber, pageCountLine, pageJob, pageSplit, pdfHint, pictureSizeLine, saveLabel, volumeEntries } from "../../web/exporting/plan.js";
import { offered, putTemplate, usable } from "../../web/exporting/templates.js";

test("page splits and volumes", () => {
  const rows = [
    // w, h, plate, pitch → pages, cap, split, volume sizes
    [500, 500, 52, 2.8, 100, 19, true, [19, 19, 19, 19, 19, 5]],
    [228, 228, 52, 2.8, 25, 19, false, []],
    [229, 228, 52, 2.8, 25, 19, true, [19, 6]],
    [130, 100, 10, 2.8, 130, 80, true, [80, 50]],
    [52, 52, 52, 5, 4, 40, false, []],
    [320, 320, 160, 0, 4, 2, true, [2, 2]],
  ];
  for (const [w, h, plate, pitch, pages, cap, split, sizes] of rows) {
    const plan = pageSplit(w, h, plate, pitch);
    const what = `${w}×${h} on ${plate} at ${pitch}`;
    assert.deepEqual([plan.pages, plan.cap, plan.split, plan.tiles.length], [pages, cap, split, pages], what);
    const entries = volumeEntries(plan);
    const starts = entries.map((e) => e.value);
    assert.deepEqual(starts.map((s, i) => (starts[i + 1] ?? pages) - s), sizes, what);
  }
  const entries = volumeEntries(pageSplit(500, 500, 52, 2.8));
  assert.deepEqual(entries[0], { value: 0, text: "第 1 份 · 图纸 1–19，共 100" });
  assert.deepEqual(entries[1], { value: 19, text: "第 2 份 · 图纸 20–38，共 100" });
  assert.deepEqual(entries[5], { value: 95, text: "第 6 份 · 图纸 96–100，共 100" });
});

test("lines under the purpose, the page count and the preview", () => {
  assert.equal(pdfHint(1, 52, 52, 52, 2.8), "每块板一页，豆子 1:1 实寸");
  assert.equal(pdfHint(4, 52, 52, 52, 5), "按 A4 分成 4 页，豆子 1:1 实寸");
  assert.equal(pdfHint(1, 52, 52, 52, 0), "每块板一页，放大方便看");
  assert.equal(pageCountLine(false, 1, 1, 2.8), "共 2 张 A4。打印比例选 100%，先量一下页脚的 50 mm 标尺。");
  assert.equal(pageCountLine(true, 19, 2, 0), "这一份共 21 张 A4，不是实寸。");
  const size = { width: 4116, height: 4810 };
  const rows = [
    [{}, 8, "4116 × 4810 像素。格子太小，图片里不写色号，想看色号请用 PDF"],
    [{}, 15, "4116 × 4810 像素。色号会比较小，想看清楚请用 PDF"],
    [{}, 18, "4116 × 4810 像素"],
    [{ effect: true }, 8, "4116 × 4810 像素"],
    [{ codes: false }, 8, "4116 × 4810 像素"],
  ];
  for (const [job, px, line] of rows) assert.equal(pictureSizeLine(job, { ...size, px }), line);
  assert.deepEqual(["pdf", "png", "effect"].map(saveLabel), ["保存分板 PDF", "保存完整图纸", "保存效果图"]);
});

test("the pack field for the preview: 1 when empty or 0", () => {
  const rows = [["100", 100], ["", 1], ["0", 1], ["  ", 1], ["-5", 1], ["2.5", 2.5], ["abc", 1]];
  for (const [text, n] of rows) assert.equal(packNumber(text), n, JSON.stringify(text));
});

const work = {
  cells: Int16Array.from([0, 1, -1, 1]),
  w: 2, h: 2, pal: [["A1", "#111111"], ["B2", "#222222"]], brand: "MARD", counts: [[1, 2], [0, 1]],
  spec: { plate: 52, pitch: 2.8, diameter: 2.6 }, name: "草莓兔兔",
};
const form = {
  use: "pdf", layout: "studio", logo: null, volume: "", accent: "#ff623e", stamp: "  样图 ", sheetName: "   ",
  author: " 小林 ", note: "", pack: "", lineColor: "#374151", interval: "5", reflect: true, codes: true, stats: true, actual: false,
};

test("the form's job", () => {
  const job = formJob(form, work);
  assert.deepEqual(
    [job.name, job.stamp, job.author, job.pack, job.pitch, job.step, job.volume, job.mirror, job.effect, job.plate],
    ["草莓兔兔", "样图", "小林", 1, 0, 5, 0, true, false, 52],
  );
  const other = formJob({ ...form, sheetName: " 挂件 ", actual: true, volume: "19", use: "effect", interval: "0", pack: "250" }, work);
  assert.deepEqual([other.name, other.pitch, other.volume, other.effect, other.step, other.pack], ["挂件", 2.8, 19, true, 0, 250]);
});

test("one page as its own job: the drawn picture's cells, its own counts, no mirror", () => {
  // 4 × 2 grid, mirrored: drawn row 0 reads 3 2 1 0 of the grid's row.
  const job = { cells: Int16Array.from([5, 6, 7, 7, -1, 6, 6, 5]), w: 4, h: 2, mirror: true, name: "兔", counts: [] };
  const page = pageJob(job, { x: 1, y: 0, cols: 2, rows: 2 }, "第 2 页");
  assert.deepEqual([...page.cells], [7, 6, 6, 6]);
  assert.deepEqual([page.w, page.h, page.name, page.mirror], [2, 2, "兔 · 第 2 页", false]);
  assert.deepEqual(page.counts, [[6, 3], [7, 1]]);
  // Ties keep the order of first appearance.
  const tie = pageJob({ ...job, mirror: false }, { x: 0, y: 0, cols: 4, rows: 1 }, "p");
  assert.deepEqual(tie.counts, [[7, 2], [5, 1], [6, 1]]);
});

test("the preview's page is the first one with a bead from the volume's start on", () => {
  const w = 6, h = 2;
  const cells = new Int16Array(w * h).fill(-1);
  cells[w + 4] = 0; // only page 3 (columns 4–5) holds a bead
  const pages = [0, 2, 4].map((x) => ({ x, y: 0, cols: 2, rows: 2 }));
  const job = { cells, w, h, mirror: false };
  assert.equal(firstBeadPage(job, pages, 0), 2);
  // Mirrored, that bead stands in column 1: page 1.
  assert.equal(firstBeadPage({ ...job, mirror: true }, pages, 0), 0);
  // From a later start there is none: the work's last page.
  assert.equal(firstBeadPage({ ...job, mirror: true }, pages, 1), 2);
});

test("templates: replaced in place by title, appended otherwise; unusable stored entries are skipped", () => {
  const a = { title: "店铺", layout: "shop", values: { author: "a" } };
  const b = { title: "第二个", layout: "ink", values: {} };
  const stored = [a, b];
  const replaced = putTemplate(stored, { ...a, values: { author: "new" } });
  assert.equal(replaced.index, 0);
  assert.deepEqual(replaced.list.map((t) => [t.title, t.values.author]), [["店铺", "new"], ["第二个", undefined]]);
  assert.equal(stored[0].values.author, "a");
  const added = putTemplate(stored, { title: "三", layout: "studio", values: {} });
  assert.deepEqual([added.index, added.list.length], [2, 3]);
  assert.deepEqual(putTemplate("not a list", a).list, [a]);

  const mixed = [null, a, { title: "", layout: "shop", values: {} }, { title: "x", layout: "other", values: {} }, { title: "y", layout: "ink" }, b];
  assert.deepEqual(offered(mixed).map(([t, i]) => [t.title, i]), [["店铺", 1], ["第二个", 5]]);
  assert.deepEqual(offered({ title: "x" }), []);
  assert.equal(usable(a), true);
});
