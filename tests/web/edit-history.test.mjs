import { test } from "node:test";
import assert from "node:assert/strict";
import { countColors, pushCheckpoint, moveFrame, invalidateProgress } from "../../web/edit/history.js";

test("counts: most used first, ties in first-appearance order, empty cells left out", () => {
  const { counts, beads } = countColors(Int16Array.from([3, -1, 5, 5, 3, 7, -1, 9, 9, 2]));
  assert.deepEqual(counts, [[3, 2], [5, 2], [9, 2], [7, 1], [2, 1]]);
  assert.equal(beads, 8);
  assert.deepEqual(countColors(Int16Array.from([-1, -1])), { counts: [], beads: 0 });
});

test("checkpoints keep 40 frames; undoing 40 times empties the stack", () => {
  const undo = [];
  for (let i = 0; i < 45; i++) pushCheckpoint(undo, { n: i });
  assert.equal(undo.length, 40);
  assert.equal(undo[0].n, 5);
  const redo = [];
  let steps = 0;
  while (moveFrame(undo, redo, { n: "now" })) steps++;
  assert.equal(steps, 40);
  assert.equal(redo.length, 40);
  assert.equal(moveFrame(undo, redo, {}), null);
});

test("an edit clears the progress of both colours on that board only", () => {
  const w = 104;
  const before = new Int16Array(w * 52).fill(4);
  const cells = Int16Array.from(before);
  cells[3 * w + 60] = 9;
  const zoneDone = { "1,0:4": true, "1,0:9": true, "0,0:4": true, "1,0:5": true };
  const finished = new Set([4, 9, 5]);
  invalidateProgress({ cells, before, w, plate: 52, zoneDone, finished });
  assert.deepEqual(zoneDone, { "0,0:4": true, "1,0:5": true });
  assert.deepEqual([...finished], [5]);
});

test("an erased cell only clears its old colour", () => {
  const before = Int16Array.from([2, 2]);
  const cells = Int16Array.from([-1, 2]);
  const zoneDone = { "0,0:2": true, "0,0:-1": true };
  invalidateProgress({ cells, before, w: 2, plate: 52, zoneDone, finished: new Set() });
  assert.deepEqual(zoneDone, { "0,0:-1": true });
});
