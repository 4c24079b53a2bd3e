// The engine beside ImageMagick on the same picture, in one run: ImageMagick 6's remap of a fixed
// 500 × 500 photo-like picture onto "MARD 291" (a whole process, its default threads and one thread),
// against the same requests through the native engine (in-process) and through the WebAssembly
// engine in headless Chromium, as the page calls it. Prints medians and their ratios to ImageMagick's
// remap at its best (the faster of its default threads and one thread; on a busy machine threads can
// lose); absolute times move between machines, ratios less.
//   node bench/side_by_side.mjs [RUNS]   (default 9; after scripts/build.sh)
// Paths: TOVEL_WASM (default build/wasm/engine.js), TOVEL_TIME_REQUEST (default
// build/native/bench/bench_time_request).
// Targets: wasm direct route without dither at most 0.1 of ImageMagick, native at most 0.05; the
// dithered direct route and the photo look with "fs" within 130 ms in Chromium.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "../tests/e2e/browser.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const runs = Math.max(1, Number(process.argv[2]) || 9);
const nativeTimer = process.env.TOVEL_TIME_REQUEST || path.join(root, "build/native/bench/bench_time_request");
const enginePath = process.env.TOVEL_WASM || path.join(root, "build/wasm/engine.js");
const side = 500;
const palette = JSON.parse(readFileSync(path.join(root, "data/palettes/tables.json"), "utf8"))["MARD 291"];

// Debian installs ImageMagick 6 as convert-im6.q16 (`convert` is an alternatives link to it).
function imageMagick() {
  for (const name of ["convert-im6.q16", "convert-im6", "convert"]) {
    try {
      const found = execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
      if (/ImageMagick 6/.test(execFileSync(found, ["-version"], { encoding: "utf8" }))) return found;
    } catch {}
  }
  throw new Error("ImageMagick 6 is not installed (apt-get install imagemagick)");
}

// A seeded generator: the same picture on every run and machine.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296 - 0.5;
  };
}

// Smooth gradients and hills of colour with noise of about ±12 per channel, like a photo.
function photoPicture() {
  const noise = rng(12345);
  const rgba = new Uint8ClampedArray(side * side * 4);
  for (let y = 0; y < side; y++)
    for (let x = 0; x < side; x++) {
      const u = x / side, v = y / side, i = 4 * (y * side + x);
      rgba[i] = 60 + 170 * u + 30 * Math.sin(9 * v) + 24 * noise();
      rgba[i + 1] = 90 + 120 * v + 40 * Math.sin(7 * u + 3 * v) + 24 * noise();
      rgba[i + 2] = 200 - 150 * u * v + 35 * Math.cos(11 * u) + 24 * noise();
      rgba[i + 3] = 255;
    }
  return rgba;
}

function ppm(width, height, rgb) {
  return Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), Buffer.from(rgb)]);
}

const median = (list) => list.slice().sort((a, b) => a - b)[list.length >> 1];

// The rows: the direct route (the "raw" look) and the photo look as the page sends it.
const photoLook = { method: "photo", protect: true, strength: 30, profile: "", tolerance: 43, remove: false, clean: false };
const rows = [
  ["direct, no dither", { method: "raw", dither: "" }],
  ["direct, fs", { method: "raw", dither: "fs" }],
  ["direct, at", { method: "raw", dither: "at" }],
  ["photo look, easy (cap 10)", { ...photoLook, difficulty: "easy", maxColors: 10, dither: "" }],
  ["photo look, middle (cap 20)", { ...photoLook, difficulty: "", maxColors: 20, dither: "" }],
  ["photo look, detail (cap 36)", { ...photoLook, difficulty: "detail", maxColors: 36, dither: "" }],
  ["photo look, fs, no cap", { ...photoLook, difficulty: "", maxColors: 0, dither: "fs" }],
];

const picture = photoPicture();
const work = mkdtempSync(path.join(tmpdir(), "tovel-side-by-side-"));
try {
  // ImageMagick: the picture and the table as files, remapped by a whole process each time.
  const convert = imageMagick();
  const rgb = new Uint8Array(side * side * 3);
  for (let i = 0; i < side * side; i++) rgb.set(picture.subarray(4 * i, 4 * i + 3), 3 * i);
  const hex = (h) => [1, 3, 5].map((k) => parseInt(h.slice(k, k + 2), 16));
  writeFileSync(path.join(work, "picture.ppm"), ppm(side, side, rgb));
  writeFileSync(path.join(work, "table.ppm"), ppm(palette.length, 1, palette.flatMap(([, h]) => hex(h))));
  const remapArgs = (threads) => [...(threads ? ["-limit", "thread", String(threads)] : []), path.join(work, "picture.ppm"),
    "-dither", "None", "-remap", path.join(work, "table.ppm"), path.join(work, "out.ppm")];
  const timed = (run) => {
    const t = performance.now();
    run();
    return performance.now() - t;
  };
  const magickTimes = { threads: [], one: [] };
  const remap = () => {
    magickTimes.threads.push(timed(() => execFileSync(convert, remapArgs(0))));
    magickTimes.one.push(timed(() => execFileSync(convert, remapArgs(1))));
  };
  execFileSync(convert, remapArgs(0));

  // The wasm engine in headless Chromium: the page's typed arrays, through the glue's convert.
  const browser = await launch();
  const native = [], wasm = [];
  try {
    const page = await browser.newPage();
    await page.addScriptTag({ content: readFileSync(enginePath, "utf8") });
    await page.evaluate(() => engineReady);
    await page.evaluate(({ data, palette, side }) => {
      window.bench = { pixels: Uint8ClampedArray.from(data), palette, allow: palette.map((_, i) => i), side };
    }, { data: Array.from(picture), palette, side });
    // Row by row, ImageMagick's remaps between the engines' runs, so that a change of load on the
    // machine weighs on both sides of every ratio alike.
    for (const [, fields] of rows) {
      const request = { w: side, h: side, data: picture, palette, allow: palette.map((_, i) => i), contrast: 0, bright: 0, ...fields };
      const json = JSON.stringify(request, (k, v) => (v instanceof Uint8ClampedArray ? Array.from(v) : v));
      for (let k = 0; k < Math.ceil(runs / 3); k++) remap();
      // The native engine: the request as JSON, timed in-process after one untimed run.
      native.push(JSON.parse(execFileSync(nativeTimer, [String(runs)], { input: json, maxBuffer: 1 << 26, encoding: "utf8" })).median);
      for (let k = 0; k < Math.ceil(runs / 3); k++) remap();
      wasm.push(await page.evaluate(({ fields, runs }) => {
        const { pixels, palette, allow, side } = window.bench;
        const req = { w: side, h: side, data: pixels, palette, allow, contrast: 0, bright: 0, ...fields };
        convert(req);
        const times = [];
        for (let k = 0; k < runs; k++) {
          const t = performance.now();
          convert(req);
          times.push(performance.now() - t);
        }
        return times.sort((a, b) => a - b)[times.length >> 1];
      }, { fields, runs }));
    }
  } finally {
    await browser.close();
  }
  const magickThreads = median(magickTimes.threads), magickOne = median(magickTimes.one);
  const magick = Math.min(magickThreads, magickOne);

  const ms = (v) => v.toFixed(1).padStart(8);
  const ratio = (v) => (v / magick).toFixed(3).padStart(8);
  console.log(`ImageMagick ${path.basename(convert)} -dither None -remap, ${side} × ${side} onto MARD 291 (${palette.length} colours):`);
  console.log(`  default threads ${magickThreads.toFixed(1)} ms, one thread ${magickOne.toFixed(1)} ms (medians of ${magickTimes.one.length})`);
  console.log(`${"row".padEnd(30)}${"native".padStart(8)}${"wasm".padStart(8)}${"native/IM".padStart(11)}${"wasm/IM".padStart(9)}  (medians of ${runs} in ms, ratios to IM's best)`);
  rows.forEach(([name], k) => console.log(`${name.padEnd(30)}${ms(native[k])}${ms(wasm[k])}${ratio(native[k]).padStart(11)}${ratio(wasm[k]).padStart(9)}`));
} finally {
  rmSync(work, { recursive: true, force: true });
}
