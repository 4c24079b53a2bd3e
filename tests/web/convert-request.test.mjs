import { test } from "node:test";
import assert from "node:assert/strict";
import { codeFilter, targetHeight, planTarget, vote, pull, toByte, buildRequest, validWidth, validCap } from "../../web/convert/request.js";

const pal = [["A1", "#FFFFFF"], ["A2", "#000000"], ["B2", "#FF0000"], ["C3", "#00FF00"], ["C30", "#0000FF"]];

test("the code filter", () => {
  const cases = [["", [0, 1, 2, 3, 4]], ["   ", [0, 1, 2, 3, 4]], ["a1，b2、 c3", [0, 2, 3]], ["c3\nA1", [0, 3]],
    ["Z9", []], [",A1", [0]], ["A", []], ["c3,c3", [3]]];
  for (const [text, want] of cases) assert.deepEqual(codeFilter(text, pal), want, JSON.stringify(text));
});

test("target height follows the crop, the stitch ratio and the limits", () => {
  assert.equal(targetHeight(52, [0, 0, 1, 1], 400, 300, 0, "1.2"), 39);
  assert.equal(targetHeight(52, [0, 0, 1, 1], 400, 300, 2, "1.2"), 47);
  assert.equal(targetHeight(52, [0, 0, 0.5, 1], 400, 300, 0, "1"), 78);
  assert.equal(targetHeight(12, [0, 0, 1, 1], 1000, 1, 0, "1"), 1);
  const base = { palette: pal, limit: "", width: "500", area: [0, 0, 1, 1], picW: 100, picH: 200, craft: 0, ratio: "1" };
  assert.equal(planTarget(base).refused, "图片太高了，请减小宽度或裁剪");
  assert.equal(planTarget({ ...base, limit: "A1 B2" }).refused, "图片太高了，请减小宽度或裁剪");
  assert.equal(planTarget({ ...base, width: "52", limit: "Q" }).refused, "没有匹配的色号，请检查「只用这些色号」");
  assert.equal(planTarget({ ...base, width: "52" }).refused, null);
});

test("width and cap fields", () => {
  // Every spelling of a whole number that a number field keeps counts; fractions and other text do not.
  for (const [t, ok] of [["12", true], ["500", true], ["11", false], ["501", false], ["52.5", false], ["", false], ["4e1", true],
    ["52.0", true], ["1e3", false], ["0x34", false], ["52px", false], ["-52", false]])
    assert.equal(validWidth(t), ok, t);
  for (const [t, ok] of [["", true], ["1", true], ["291", true], ["0", false], ["292", false], ["2.5", false], ["7.0", true], ["abc", false]])
    assert.equal(validCap(t), ok, t);
});

// One cell of 3 × 3 sub-pixels from a visiting order of A and B (B's bytes differ per sub-pixel).
function cell(order) {
  const sub = new Uint8ClampedArray(36);
  order.forEach((k, j) => sub.set(k === "A" ? [200, 10, j, 255] : [10, 200, j, 255], j * 4));
  return sub;
}

test("the 3 × 3 vote takes the exact bytes of the last sub-pixel that raised the winner", () => {
  const order = ["A", "A", "A", "B", "B", "A", "B", "A", "B"];
  assert.deepEqual([...vote(cell(order), 1, 1, false)], [200, 10, 7, 255]);
  assert.deepEqual([...vote(cell(order), 1, 1, true)], [10, 200, 8, 255]);
});

test("without protect, five transparent sub-pixels win", () => {
  const sub = new Uint8ClampedArray(36);
  for (let j = 0; j < 9; j++) sub.set(j % 2 === 0 ? [5, 6, 7, 40 + j] : [90, 90, 90, 255], j * 4);
  assert.deepEqual([...vote(sub, 1, 1, false)], [5, 6, 7, 48]);
});

test("the vote keeps cells apart", () => {
  // Two cells side by side, 6 × 3 sub-pixels: left all red, right all blue.
  const sub = new Uint8ClampedArray(6 * 3 * 4);
  for (let y = 0; y < 3; y++) for (let x = 0; x < 6; x++) sub.set(x < 3 ? [255, 0, 0, 255] : [0, 0, 255, 255], (y * 6 + x) * 4);
  assert.deepEqual([...vote(sub, 2, 1, true)], [255, 0, 0, 255, 0, 0, 255, 255]);
});

test("byte store and the pull toward the means", () => {
  for (const [v, want] of [[0.5, 0], [1.5, 2], [2.5, 2], [2.51, 3], [-3, 0], [300, 255], [254.5, 254], [NaN, 0]])
    assert.equal(toByte(v), want, String(v));
  // mean 100, voted 150: protect not anime b = 0.58 → 129; anime 0.72 → 136; no protect 0.25 → 112.5 → 112.
  const cases = [[true, false, 129], [true, true, 136], [false, false, 112]];
  for (const [protect, anime, want] of cases) {
    const voted = Uint8ClampedArray.from([150, 150, 150, 200]);
    pull(voted, Uint8ClampedArray.from([100, 100, 100, 255]), protect, anime);
    assert.deepEqual([...voted], [want, want, want, 200]);
  }
  const clear = Uint8ClampedArray.from([150, 150, 150, 255]);
  pull(clear, Uint8ClampedArray.from([100, 100, 100, 109]), true, false);
  assert.deepEqual([...clear], [150, 150, 150, 255]);
});

// A fake source: every drawing is flat grey; the engine's sampling functions are recorded.
function setup(options = {}, file = true) {
  const calls = [];
  const engine = {
    areaGrid(data, width, height, w, h, strokes) {
      calls.push(["areaGrid", width, height, w, h, !!strokes]);
      if (strokes) strokes.fill(7);
      return new Uint8ClampedArray(w * h * 4).fill(128);
    },
    sampleStrokes(out, means, strokes, w, h) {
      calls.push(["sampleStrokes", out]);
      strokes.fill(1);
      out.fill(0);
    },
  };
  const drawNearest = (width, height) => {
    calls.push(["nearest", width, height]);
    return new Uint8ClampedArray(width * height * 4).fill(200);
  };
  const drawSmooth = (width, height) => {
    calls.push(["smooth", width, height]);
    return new Uint8ClampedArray(width * height * 4);
  };
  const opts = { difficulty: "", method: "cartoon", strength: "30", protect: true, maxColors: "", profile: "face",
    bright: "5", contrast: "-3", dither: "fs", limit: "", ratio: "1", remove: false, clean: true, tolerance: "43", ...options };
  const cache = { means: null };
  const build = (method, pick) => buildRequest({ W: 4, H: 3, palette: pal, allow: [0, 1], method, pick, options: opts, file,
    crop: { area: [0, 0, 1, 1], width: 4000, height: 3000 }, cache, drawNearest, drawSmooth, engine });
  return { build, calls, cache };
}

test("request fields per look and level", () => {
  const fields = ["method", "anime", "difficulty", "protect", "strength", "maxColors", "profile", "tolerance", "w", "h",
    "data", "palette", "allow", "dither", "contrast", "bright", "remove", "clean"];
  const rows = [
    // method, level, sent, anime, maxColors, dither, profile, coverage, strokes
    ["cartoon", "", "cartoon", false, 20, "fs", "face", false, false],
    ["anime", "", "cartoon", true, 20, "", "face", false, false],
    ["cartoon", "easy", "cartoon", false, 10, "", "face", true, true],
    ["anime", "easy", "cartoon", true, 10, "", "face", true, true],
    ["photo", "detail", "photo", false, 36, "fs", "face", false, false],
    ["strong", "easy", "strong", false, 10, "", "face", false, false],
    ["raw", "detail", "raw", false, 0, "", "", false, false],
  ];
  for (const [method, level, sent, anime, maxColors, dither, profile, coverage, strokes] of rows) {
    const { build } = setup({ difficulty: level });
    const r = build(method);
    assert.equal(r.method, sent, method);
    assert.equal(r.anime, anime, method);
    assert.equal(r.difficulty, method === "raw" ? "" : level);
    assert.equal(r.maxColors, maxColors, `${method} ${level}`);
    assert.equal(r.dither, dither, `${method} ${level}`);
    assert.equal(r.profile, profile);
    assert.equal("coverage" in r, coverage, `${method} ${level} coverage`);
    assert.equal("strokes" in r, strokes, `${method} ${level} strokes`);
    assert.deepEqual(Object.keys(r).filter((k) => k !== "coverage" && k !== "strokes"), fields);
    assert.deepEqual([r.strength, r.tolerance, r.contrast, r.bright, r.remove, r.clean, r.w, r.h], [30, 43, -3, 5, false, true, 4, 3]);
    assert.equal(r.data.length, 48);
  }
});

test("a custom cap wins except for the level previews", () => {
  const { build } = setup({ maxColors: "5" });
  assert.equal(build("cartoon").maxColors, 5);
  assert.deepEqual(["easy", "", "detail"].map((l) => build("cartoon", l).maxColors), [10, 20, 36]);
  assert.equal(build("cartoon", "easy").difficulty, "easy");
});

test("only the anime look keeps the darkened strokes; the map reaches both", () => {
  const a = setup({ difficulty: "easy" });
  const anime = a.build("anime");
  assert.deepEqual([...anime.strokes], Array(12).fill(1));
  assert.ok(anime.data.every((v) => v === 0));
  // The cache keeps the raw coverage.
  assert.ok(a.cache.means.paths.every((v) => v === 7));
  const c = setup({ difficulty: "easy" });
  const cartoon = c.build("cartoon");
  assert.deepEqual([...cartoon.strokes], Array(12).fill(1));
  assert.ok(cartoon.data.some((v) => v !== 0));
});

test("sampling: super-sampled vote, area means for photo, point sampling for the sample", () => {
  const s = setup();
  s.build("cartoon");
  assert.deepEqual(s.calls.map((c) => c.slice(0, 3)), [["smooth", 2048, 1536], ["areaGrid", 2048, 1536], ["nearest", 12, 9]]);
  const p = setup();
  const photo = p.build("photo");
  assert.deepEqual(p.calls.map((c) => c[0]), ["smooth", "areaGrid"]);
  assert.ok(photo.data.every((v) => v === 128));
  const st = setup();
  st.build("strong");
  assert.deepEqual(st.calls.map((c) => c.slice(0, 3)), [["nearest", 12, 9]]);
  const sample = setup({}, false);
  const r = sample.build("cartoon");
  assert.deepEqual(sample.calls.map((c) => c.slice(0, 3)), [["nearest", 4, 3]]);
  assert.ok(r.data.every((v) => v === 200));
});

test("the area means are reused while width, crop and the fine flag stay", () => {
  const s = setup();
  s.build("cartoon");
  s.build("photo");
  s.build("anime");
  assert.equal(s.calls.filter((c) => c[0] === "areaGrid").length, 1);
  s.build("cartoon", "easy"); // fine: another key
  s.build("cartoon", "easy");
  assert.equal(s.calls.filter((c) => c[0] === "areaGrid").length, 2);
});
