// Speed of the sheet export in headless Chromium on the built page (build/frontend): files made by the
// export's one entry, output(job), from a 52 × 52 work with 20 colours and a 500 × 500 work with 120:
//   1. the 52 × 52 work as a PDF at 1:1 (the PDF writer already loaded)      target 1 s
//   2. the 500 × 500 work as a full-sheet PNG                                 target 3 s
//   3. each of the 500 × 500 work's six PDF volumes at 1:1                    target 5 s each
// Run after the build: node bench/export_speed.mjs
import { median, openBuiltPage } from "./built-page.mjs";

const rounds = 3;

const { server, browser, page } = await openBuiltPage();
await page.waitForFunction(() => document.querySelector("#back svg"));

// Builds the jobs in the page: colour bands, so that every page and the list are full.
await page.evaluate(async () => {
  const studio = await import("./studio.js");
  const exporter = await import("./export.js");
  const pal = studio.palettes["MARD 221 · 通用"];
  const job = (w, h, colours) => {
    const cells = new Int16Array(w * h);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) cells[y * w + x] = ((x >> 2) + (y >> 3) * 3) % colours;
    const seen = new Map();
    for (const id of cells) seen.set(id, (seen.get(id) || 0) + 1);
    return {
      cells, w, h, pal, brand: "MARD 221 · 通用", counts: [...seen].sort((a, b) => b[1] - a[1]), plate: 52, pitch: 2.8,
      name: "测速", author: "", note: "", mirror: false, codes: true, stats: true, pack: 100, line: "#374151", step: 10,
      effect: false, layout: "studio", accent: "#ff623e", stamp: "", logo: null, volume: 0,
    };
  };
  window.bench = { exporter, small: job(52, 52, 20), large: job(500, 500, 120) };
  await exporter.pdfLib();
});

/** Milliseconds output() takes for the job named by which, with extra fields; answers [ms, bytes]. */
const timed = (which, extra) =>
  page.evaluate(async ({ which, extra }) => {
    const { exporter } = window.bench;
    const job = { ...window.bench[which], ...extra };
    const t0 = performance.now();
    const file = await exporter.output(job);
    return [performance.now() - t0, file.size];
  }, { which, extra });

async function measure(label, which, extra, target) {
  const times = [];
  let size = 0;
  for (let i = 0; i < rounds; i++) [times[i], size] = await timed(which, extra);
  const ms = median(times);
  console.log(`${label.padEnd(40)} ${ms.toFixed(0).padStart(6)} ms  (target ${target} ms, ${(size / 1e6).toFixed(2)} MB)`);
}

await measure("52 × 52, 20 colours, PDF 1:1", "small", { type: "pdf" }, 1000);
await measure("500 × 500, 120 colours, PNG full sheet", "large", { type: "png" }, 3000);
for (let v = 0; v < 6; v++) {
  const volume = v * 19, end = v === 5 ? Infinity : volume + 19;
  await measure(`500 × 500, PDF 1:1, volume ${v + 1}`, "large", { type: "pdf", volume, end }, 5000);
}

await browser.close();
await server.close();
