// The conversion benchmarks through the WebAssembly build under node: the same requests as
// convert_bench (printed by bench_print_requests), timed by wall clock.
//   node bench/wasm_convert.mjs [name filter]
// Paths: TOVEL_WASM (default build/wasm/engine.js), TOVEL_BENCH_REQUESTS (default
// build/native/bench/bench_print_requests).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmPath = process.env.TOVEL_WASM || path.join(root, 'build/wasm/engine.js');
const printer = process.env.TOVEL_BENCH_REQUESTS || path.join(root, 'build/native/bench/bench_print_requests');
const filter = process.argv[2] || '';

const engine = createRequire(import.meta.url)(wasmPath);
await engine.engineReady;

const lines = execFileSync(printer, { maxBuffer: 1 << 30, encoding: 'utf8' }).trim().split('\n');
console.log('name'.padEnd(44), 'median ms', ' runs');
for (const line of lines) {
  const { name, request } = JSON.parse(line);
  if (!name.includes(filter)) continue;
  // The page hands typed arrays to the engine.
  request.data = Uint8ClampedArray.from(request.data);
  engine.convert(request);
  const times = [];
  const start = performance.now();
  while (times.length < 5 || (performance.now() - start < 1000 && times.length < 50)) {
    const t = performance.now();
    engine.convert(request);
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  console.log(name.padEnd(44), times[times.length >> 1].toFixed(2).padStart(9), String(times.length).padStart(5));
}

// Area and stroke sampling, with the pictures of sampling_bench.
function time(name, run) {
  run();
  const times = [];
  const start = performance.now();
  while (times.length < 5 || (performance.now() - start < 1000 && times.length < 50)) {
    const t = performance.now();
    run();
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  console.log(name.padEnd(44), times[times.length >> 1].toFixed(2).padStart(9), String(times.length).padStart(5));
}
if (!filter || 'areaGrid/sampleStrokes'.includes(filter)) {
  const noise = new Uint8ClampedArray(2048 * 2048 * 4);
  let seed = 12345;
  for (let k = 0; k < noise.length; k++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    noise[k] = (seed >>> 16) & 255;
  }
  time('areaGrid/2048-to-500', () => engine.areaGrid(noise, 2048, 2048, 500, 500));
  time('areaGrid/2048-to-500/strokes', () => engine.areaGrid(noise, 2048, 2048, 500, 500, new Uint8Array(250000)));
  const size = 2000;
  const paper = new Uint8ClampedArray(size * size * 4).fill(255);
  for (let y = 0; y < size; y++) for (let x = 5; x < size; x += 24) paper.fill(0, (y * size + x) * 4, (y * size + x) * 4 + 3);
  const coverage = new Uint8Array(250000);
  const means = engine.areaGrid(paper, size, size, 500, 500, coverage);
  time('sampleStrokes/500', () => engine.sampleStrokes(means.slice(), means, coverage.slice(), 500, 500));
}
