// The engine script in Chromium: as a page script it defines the page-wide functions once
// engineReady resolves; as a Worker it answers each request with one message of cells, and every
// failure, a failed start included, arrives as the worker's error event.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';
import { serve } from './serve.mjs';
import { picture, rng } from '../tools/requests.mjs';

const enginePath = fileURLToPath(new URL('../../build/wasm/engine.js', import.meta.url));
const tables = createRequire(import.meta.url)('../../data/palettes/tables.json');
const request = {
  method: 'cartoon', maxColors: 12, strength: 30, protect: true, w: 24, h: 20,
  data: picture('cartoon', 24, 20, rng(5)), palette: tables['MARD 291'],
  allow: tables['MARD 291'].map((_, i) => i), bright: 0, contrast: 0,
};
const breakWasm = `WebAssembly.instantiate = () => Promise.reject(new Error('no WebAssembly here'));
  WebAssembly.instantiateStreaming = WebAssembly.instantiate;`;

let folder, server, browser, expected;

before(async () => {
  assert.ok(existsSync(enginePath), 'build/wasm/engine.js is missing: run wasm/build.sh');
  folder = mkdtempSync(join(tmpdir(), 'tovel-engine-'));
  copyFileSync(enginePath, join(folder, 'engine.js'));
  writeFileSync(join(folder, 'page.html'), '<!doctype html><script src="engine.js"></script>');
  writeFileSync(join(folder, 'broken-page.html'), `<!doctype html><script>
    window.rejections = [];
    addEventListener('unhandledrejection', (e) => rejections.push(String(e.reason)));
    ${breakWasm}</script><script src="engine.js"></script>`);
  writeFileSync(join(folder, 'broken-worker.js'), `${breakWasm}
    addEventListener('unhandledrejection', (e) => postMessage('unhandled rejection: ' + e.reason));
    importScripts('engine.js');`);
  writeFileSync(join(folder, 'blank.html'), '<!doctype html>');
  server = await serve(folder);
  browser = await launch();
  const engine = createRequire(import.meta.url)(enginePath);
  await engine.engineReady;
  expected = Array.from(engine.convert(request));
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('as a page script it defines the engine functions once engineReady resolves', async () => {
  const page = await openPage(browser, server.url + 'page.html', 800, 600);
  const got = await page.evaluate(async (req) => {
    await engineReady;
    const cells = convert(req);
    const coverage = new Uint8Array(4);
    const means = areaGrid(new Uint8ClampedArray(16).fill(255), 2, 2, 2, 2, coverage);
    return {
      kinds: [lab, nearest, convert, areaGrid, sampleStrokes].map((f) => typeof f),
      type: cells.constructor.name, cells: Array.from(cells), means: means.constructor.name,
      lab: lab(0, 0, 0), nearest: nearest([['a', '#fefefe']], [['b', '#000000'], ['c', '#ffffff']]),
      error: (() => { try { convert({ ...req, bright: undefined }); } catch (e) { return e instanceof Error && e.message; } })(),
    };
  }, request);
  assert.deepEqual(got.kinds, Array(5).fill('function'));
  assert.equal(got.type, 'Int16Array');
  assert.deepEqual(got.cells, expected);
  assert.equal(got.means, 'Uint8ClampedArray');
  assert.deepEqual(got.lab, [0, 0, 0]);
  assert.deepEqual(got.nearest, [1]);
  assert.equal(got.error, 'missing required field `bright`');
  assert.deepEqual(page.errors, []);
});

// Posts requests to a worker and collects what comes back until `count` events have arrived.
async function workerEvents(page, script, requests, count) {
  return page.evaluate(async ({ script, requests, count }) => {
    const worker = new Worker(script);
    const events = [];
    await new Promise((done) => {
      const note = (e) => { events.push(e); if (events.length >= count) done(); };
      worker.onmessage = (e) => note(e.data instanceof Int16Array ? { cells: Array.from(e.data) } : { text: String(e.data) });
      worker.onerror = (e) => { e.preventDefault(); note({ error: e.message }); };
      for (const r of requests) worker.postMessage(r);
      setTimeout(done, 20000);
    });
    // Give stray events (an unhandled rejection, an extra reply) the chance to show up.
    await new Promise((r) => setTimeout(r, 300));
    worker.terminate();
    return events;
  }, { script, requests, count });
}

test('as a worker it answers each request with one message and turns a failure into an error event', async () => {
  const page = await openPage(browser, server.url + 'blank.html', 800, 600);
  const bad = { ...request, bright: undefined };
  const events = await workerEvents(page, 'engine.js', [request, bad, request], 3);
  assert.equal(events.length, 3, JSON.stringify(events));
  // Chromium may deliver a worker's error event after replies the worker posted later, so only the
  // replies' order is the worker's to keep.
  assert.deepEqual(events.filter((e) => e.cells), [{ cells: expected }, { cells: expected }]);
  assert.deepEqual(events.filter((e) => !e.cells).map((e) => e.error), ['Uncaught Error: missing required field `bright`']);
});

test('a worker that cannot start fails every request with an error event, never silently', async () => {
  const page = await openPage(browser, server.url + 'blank.html', 800, 600);
  const events = await workerEvents(page, 'broken-worker.js', [request, request], 2);
  assert.equal(events.length, 2, JSON.stringify(events));
  for (const e of events) assert.match(e.error || '', /the engine could not start/, JSON.stringify(events));
});

test('on a page that cannot start it, engineReady rejects without an unhandled rejection', async () => {
  const page = await openPage(browser, server.url + 'broken-page.html', 800, 600);
  const got = await page.evaluate(async () => {
    const why = await engineReady.then(() => 'resolved', (e) => e instanceof Error && e.message);
    await new Promise((r) => setTimeout(r, 300));
    let call;
    try { lab(1, 2, 3); } catch (e) { call = e.message; }
    return { why, call, rejections };
  });
  assert.match(got.why, /the engine could not start/);
  assert.match(got.call, /not ready/);
  assert.deepEqual(got.rejections, []);
});
