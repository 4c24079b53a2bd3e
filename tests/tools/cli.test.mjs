// The command-line harness: its outputs' forms and its refusal of bad input (status 2, one line on
// stderr, nothing on stdout).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const engine = process.env.TOVEL_ENGINE;
const tables = JSON.parse(readFileSync(new URL('../../data/palettes/tables.json', import.meta.url), 'utf8'));

function run(args, input = '') {
  const r = spawnSync(engine, args, { input, encoding: 'utf8', timeout: 60000 });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

const request = {
  w: 2, h: 1, data: [10, 20, 30, 255, 200, 210, 220, 255],
  palette: [['A1', '#000000'], ['A2', '#FFFFFF']], allow: [0, 1], bright: 0, contrast: 0,
};
const withReq = (patch) => JSON.stringify({ ...request, ...patch });

test('convert prints w*h cells as one JSON array', () => {
  const r = run(['convert'], withReq({ method: 'raw' }));
  assert.equal(r.status, 0, r.err);
  const cells = JSON.parse(r.out);
  assert.equal(cells.length, 2);
  for (const c of cells) assert.ok(Number.isInteger(c) && c >= -1 && c <= 1);
});

test('lab prints three numbers with 9 decimals', () => {
  const r = run(['lab', '255', '0', '0.5']);
  assert.equal(r.status, 0, r.err);
  assert.match(r.out, /^-?\d+\.\d{9} -?\d+\.\d{9} -?\d+\.\d{9}\n$/);
});

test('palette prints every built-in table as stored', () => {
  for (const [key, swatches] of Object.entries(tables)) {
    const r = run(['palette', key]);
    assert.equal(r.status, 0, r.err);
    assert.deepEqual(JSON.parse(r.out), swatches);
  }
});

test('nearest prints one index per colour of from', () => {
  const r = run(['nearest'], JSON.stringify({ from: [['x', '#ffffff'], ['y', '#010101']], to: [['a', '#000000'], ['b', '#FFFFFF']] }));
  assert.equal(r.status, 0, r.err);
  assert.deepEqual(JSON.parse(r.out), [1, 0]);
});

test('area prints the means, and the coverage only when asked', () => {
  // One black and one white pixel in one cell: grey, half dark.
  const input = { data: [0, 0, 0, 255, 255, 255, 255, 255], width: 2, height: 1, w: 1, h: 1 };
  let r = run(['area'], JSON.stringify({ ...input, strokes: true }));
  assert.equal(r.status, 0, r.err);
  assert.deepEqual(JSON.parse(r.out), { means: [128, 128, 128, 255], coverage: [128] });
  r = run(['area'], JSON.stringify({ ...input, strokes: false }));
  assert.deepEqual(JSON.parse(r.out), { means: [128, 128, 128, 255], coverage: null });
});

test('strokes prints the picture and the stroke map', () => {
  const r = run(['strokes'], JSON.stringify({ out: [9, 9, 9, 255], means: [9, 9, 9, 255], strokes: [200], w: 1, h: 1 }));
  assert.equal(r.status, 0, r.err);
  assert.deepEqual(JSON.parse(r.out), { out: [9, 9, 9, 255], strokes: [0] });
});

const area = (patch) => JSON.stringify({ data: [1, 2, 3, 4], width: 1, height: 1, w: 1, h: 1, ...patch });
const strokes = (patch) => JSON.stringify({ out: [1, 2, 3, 4], means: [1, 2, 3, 4], strokes: [0], w: 1, h: 1, ...patch });

const bad = [
  ['area without w', ['area'], area({ w: undefined })],
  ['area data length', ['area'], area({ width: 2 })],
  ['area grid above 500', ['area'], area({ h: 501 })],
  ['area strokes not a flag', ['area'], area({ strokes: 1 })],
  ['strokes out length', ['strokes'], strokes({ out: [1] })],
  ['strokes map length', ['strokes'], strokes({ strokes: [] })],
  ['strokes without means', ['strokes'], strokes({ means: undefined })],
  ['no command', [], ''],
  ['unknown command', ['paint'], ''],
  ['convert with an extra argument', ['convert', 'x'], withReq({})],
  ['not JSON', ['convert'], '{"w": 2,'],
  ['empty input', ['convert'], ''],
  ['not an object', ['convert'], '[1, 2]'],
  ['missing bright', ['convert'], withReq({ bright: undefined })],
  ['missing contrast', ['convert'], withReq({ contrast: undefined })],
  ['data length', ['convert'], withReq({ data: [1, 2, 3, 4] })],
  ['w zero', ['convert'], withReq({ w: 0 })],
  ['h above 500', ['convert'], withReq({ h: 501 })],
  ['huge w', ['convert'], withReq({ w: 1e300 })],
  ['byte out of range', ['convert'], withReq({ data: [1, 2, 3, 300, 0, 0, 0, 0] })],
  ['allow outside the palette', ['convert'], withReq({ allow: [0, 2] })],
  ['coverage length', ['convert'], withReq({ coverage: [1] })],
  ['strokes length', ['convert'], withReq({ strokes: [1] })],
  ['bad colour', ['convert'], withReq({ palette: [['A', 'red']] })],
  ['deep nesting', ['convert'], '['.repeat(100000)],
  ['lab with two numbers', ['lab', '1', '2'], ''],
  ['lab with a word', ['lab', '1', 'two', '3'], ''],
  ['lab above 255', ['lab', '1', '2', '256'], ''],
  ['lab not a number', ['lab', 'nan', '0', '0'], ''],
  ['nearest without to', ['nearest'], JSON.stringify({ from: [] })],
  ['nearest onto nothing', ['nearest'], JSON.stringify({ from: [['a', '#000000']], to: [] })],
  ['nearest bad colour', ['nearest'], JSON.stringify({ from: [['a', '#00000']], to: [['a', '#000000']] })],
  ['unknown palette', ['palette', 'MARD 999'], ''],
  ['palette without a key', ['palette'], ''],
];

for (const [name, args, input] of bad) {
  test(`refuses ${name}`, () => {
    const r = run(args, input);
    assert.equal(r.status, 2, `status ${r.status}, stderr ${r.err}`);
    assert.equal(r.out, '');
    assert.match(r.err, /^tovel-engine: [^\n]+\n$/);
  });
}
