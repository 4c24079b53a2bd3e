// The WebAssembly build under node must give exactly what the native harness gives: the same cells
// for a variety of requests, the same Oklab values, the same nearest maps and the same refusals.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { requests, badRequests, rng, areaInputs, pageRequests, largeRequests } from './requests.mjs';

const engine = process.env.TOVEL_ENGINE;
const wasm = createRequire(import.meta.url)(process.env.TOVEL_WASM);
const tables = JSON.parse(readFileSync(new URL('../../data/palettes/tables.json', import.meta.url), 'utf8'));

function native(args, input = '') {
  return new Promise((resolve, reject) => {
    const child = spawn(engine, args);
    let out = '', err = '';
    child.stdout.on('data', (c) => (out += c));
    child.stderr.on('data', (c) => (err += c));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, out, err }));
    child.stdin.on('error', () => {}); // commands without input may exit before reading it
    child.stdin.end(input);
  });
}

// Runs jobs with a few native processes at a time, keeping the results in order.
async function pool(jobs, width = 8) {
  const results = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < jobs.length) {
      const k = next++;
      results[k] = await jobs[k]();
    }
  }));
  return results;
}

// Typed arrays for some requests, as the page sends them.
function typed(req, k) {
  if (k % 3 !== 1) return req;
  const r = { ...req, data: Uint8ClampedArray.from(req.data), allow: Int32Array.from(req.allow) };
  if (req.coverage) r.coverage = Uint8Array.from(req.coverage);
  if (req.strokes) r.strokes = Uint8Array.from(req.strokes);
  return r;
}

before(() => wasm.engineReady);

test('convert gives the same cells', async () => {
  const cases = requests(tables);
  const answers = await pool(cases.map(({ req }) => () => native(['convert'], JSON.stringify(req))));
  cases.forEach(({ name, req }, k) => {
    const a = answers[k];
    assert.equal(a.status, 0, `${name}: native failed: ${a.err}`);
    const mine = Array.from(wasm.convert(typed(req, k)));
    const theirs = JSON.parse(a.out);
    assert.equal(mine.length, req.w * req.h, name);
    const allowed = new Set([-1, ...req.allow]);
    assert.ok(mine.every((v) => allowed.has(v)), `${name}: a cell is neither empty nor an allowed index`);
    const at = mine.findIndex((v, i) => v !== theirs[i]);
    assert.equal(at, -1, `${name}: cell ${at} is ${mine[at]} in wasm, ${theirs[at]} native`);
  });
});

test('convert gives the same cells on requests sampled the way the page samples them', async () => {
  const cases = pageRequests(tables, wasm);
  const plain = (r) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, ArrayBuffer.isView(v) ? Array.from(v) : v]));
  const answers = await pool(cases.map(({ req }) => () => native(['convert'], JSON.stringify(plain(req)))));
  cases.forEach(({ name, req }, k) => {
    assert.equal(answers[k].status, 0, `${name}: native failed: ${answers[k].err}`);
    const mine = Array.from(wasm.convert(req)), theirs = JSON.parse(answers[k].out);
    const at = mine.findIndex((v, i) => v !== theirs[i]);
    assert.equal(at, -1, `${name}: cell ${at} is ${mine[at]} in wasm, ${theirs[at]} native`);
  });
});

test('convert gives the same cells on the largest pictures', async () => {
  const cases = largeRequests(tables);
  const answers = await pool(cases.map(({ req }) => () => native(['convert'], JSON.stringify(req))), 3);
  cases.forEach(({ name, req }, k) => {
    assert.equal(answers[k].status, 0, `${name}: native failed: ${answers[k].err}`);
    const mine = Array.from(wasm.convert(typed(req, 1))), theirs = JSON.parse(answers[k].out);
    const at = mine.findIndex((v, i) => v !== theirs[i]);
    assert.equal(at, -1, `${name}: cell ${at} is ${mine[at]} in wasm, ${theirs[at]} native`);
  });
});

test('convert refuses the same requests with the same problem', async () => {
  const bad = badRequests(requests(tables)[0].req);
  const answers = await pool(bad.map((req) => () => native(['convert'], JSON.stringify(req))));
  bad.forEach((req, k) => {
    const a = answers[k];
    assert.equal(a.status, 2, `request ${k}: native accepted it`);
    assert.throws(() => wasm.convert(req), (e) => e instanceof Error && `tovel-engine: ${e.message}\n` === a.err,
      `request ${k}: native says ${a.err}`);
  });
});

test('lab gives the same values', async () => {
  const rand = rng(7);
  const triples = [];
  for (let v = 0; v < 256; v += 5) triples.push([v, v, v], [v, 255 - v, 0]);
  for (let k = 0; k < 150; k++) triples.push([rand() * 255, rand() * 255, Math.floor(rand() * 256)]);
  // The harness prints 9 decimals; a negative zero prints as "-0" natively only.
  const fixed = (x) => { const s = x.toFixed(9); return /^-0\.0+$/.test(s) ? s.slice(1) : s; };
  const answers = await pool(triples.map((t) => () => native(['lab', ...t.map(String)])));
  triples.forEach((t, k) => {
    assert.equal(answers[k].status, 0, answers[k].err);
    const theirs = answers[k].out.trim().split(' ').map((s) => fixed(Number(s)));
    assert.deepEqual(wasm.lab(...t).map(fixed), theirs, `lab(${t})`);
  });
});

test('nearest gives the same maps between the built-in tables', async () => {
  const keys = Object.keys(tables);
  const pairs = keys.flatMap((from) => keys.map((to) => [from, to]));
  const answers = await pool(pairs.map(([from, to]) => () => native(['nearest'], JSON.stringify({ from: tables[from], to: tables[to] }))));
  pairs.forEach(([from, to], k) => {
    assert.equal(answers[k].status, 0, answers[k].err);
    assert.deepEqual(wasm.nearest(tables[from], tables[to]), JSON.parse(answers[k].out), `${from} onto ${to}`);
  });
});

test('areaGrid and sampleStrokes give the same bytes', async () => {
  const inputs = areaInputs();
  const areas = await pool(inputs.map((a) => () => native(['area'], JSON.stringify(a))));
  const strokeInputs = [];
  inputs.forEach((a, k) => {
    assert.equal(areas[k].status, 0, areas[k].err);
    const theirs = JSON.parse(areas[k].out);
    const coverage = a.strokes ? new Uint8Array(a.w * a.h) : undefined;
    const means = wasm.areaGrid(k % 2 ? a.data : Uint8ClampedArray.from(a.data), a.width, a.height, a.w, a.h, coverage);
    const name = `area ${a.width}x${a.height} to ${a.w}x${a.h}`;
    assert.deepEqual(Array.from(means), theirs.means, name);
    assert.deepEqual(coverage ? Array.from(coverage) : null, theirs.coverage, name);
    // The page darkens a point-sampled picture; a brightened copy of the means stands in for it.
    if (coverage) strokeInputs.push({ out: theirs.means.map((v, i) => (i % 4 === 3 ? v : Math.min(255, v + 9))), means: theirs.means, strokes: theirs.coverage, w: a.w, h: a.h });
  });
  const answers = await pool(strokeInputs.map((s) => () => native(['strokes'], JSON.stringify(s))));
  let strokesFound = 0;
  strokeInputs.forEach((s, k) => {
    assert.equal(answers[k].status, 0, answers[k].err);
    const theirs = JSON.parse(answers[k].out);
    const out = k % 2 ? [...s.out] : Uint8ClampedArray.from(s.out), strokes = k % 2 ? [...s.strokes] : Uint8Array.from(s.strokes);
    assert.equal(wasm.sampleStrokes(out, s.means, strokes, s.w, s.h), undefined);
    assert.deepEqual(Array.from(out), theirs.out, `strokes ${s.w}x${s.h}`);
    assert.deepEqual(Array.from(strokes), theirs.strokes, `strokes ${s.w}x${s.h}`);
    strokesFound += theirs.strokes.filter((v) => v === 1).length;
  });
  assert.ok(strokesFound > 0, 'no input reached a stroke path');
});

test('areaGrid and sampleStrokes refuse the same inputs', async () => {
  const area = { data: [1, 2, 3, 4], width: 1, height: 1, w: 1, h: 1, strokes: false };
  const badAreas = [{ data: [1, 2, 3] }, { width: 0 }, { height: 2 }, { w: 501 }, { h: 0.5 }, { data: [1, 2, 3, 999] }]
    .map((p) => ({ ...area, ...p }));
  const strokes = { out: [0, 0, 0, 0], means: [0, 0, 0, 0], strokes: [0], w: 1, h: 1 };
  const badStrokes = [{ out: [0] }, { means: [] }, { strokes: [0, 0] }, { w: 0 }, { h: 600 }, { strokes: [-1] }]
    .map((p) => ({ ...strokes, ...p }));
  const answers = await pool([...badAreas.map((a) => () => native(['area'], JSON.stringify(a))),
    ...badStrokes.map((s) => () => native(['strokes'], JSON.stringify(s)))]);
  const calls = [...badAreas.map((a) => () => wasm.areaGrid(a.data, a.width, a.height, a.w, a.h)),
    ...badStrokes.map((s) => () => wasm.sampleStrokes(s.out, s.means, s.strokes, s.w, s.h))];
  calls.forEach((call, k) => {
    assert.equal(answers[k].status, 2, `input ${k}: native accepted it`);
    assert.throws(call, (e) => `tovel-engine: ${e.message}\n` === answers[k].err, `input ${k}: native says ${answers[k].err}`);
  });
});
