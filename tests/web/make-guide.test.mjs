import { test } from "node:test";
import assert from "node:assert/strict";
import { tally, zoneKey } from "../../web/studio/index.js";
import { order, unfinished, clampBoard, entryBoard, currentHue, guideState, guideTexts, previousHue, nextHue, toggleMark, stepLine } from "../../web/make/guide.js";

/** A board of one tally: `used` in first-appearance order, with its done set and totals. */
function board(used, done = []) {
  const map = new Map(used);
  let total = 0, made = 0;
  for (const [id, n] of used) {
    total += n;
    if (done.includes(id)) made += n;
  }
  return { x: 0, y: 0, cols: 10, rows: 10, used: map, done: new Set(done), total, made };
}

test("order of work: most beads first, a dark colour of at least 5 % in front", () => {
  const light = { 1: 0.9, 2: 0.8, 3: 0.3, 4: 0.2, 5: 0.7 };
  const L = (id) => light[id];
  const cases = [
    // 100 beads: dark 3 with 5 beads goes first; with 4 it keeps its place by count.
    [[[1, 60], [2, 35], [3, 5]], [3, 1, 2]],
    [[[1, 61], [2, 35], [3, 4]], [1, 2, 3]],
    // Two dark colours large enough: the darker one, wherever it stands.
    [[[3, 30], [1, 40], [4, 10], [2, 20]], [4, 1, 3, 2]],
    // Equal counts keep the order of first appearance.
    [[[2, 50], [1, 50]], [2, 1]],
    // No dark colour: the count order stands.
    [[[5, 10], [1, 30], [2, 30]], [1, 2, 5]],
  ];
  for (const [used, want] of cases) assert.deepEqual(order(board(used), L).map(([id]) => id), want, JSON.stringify(used));
  // A tie in lightness goes to the earlier colour of the sorted list.
  const tie = order(board([[3, 10], [4, 30], [1, 60]]), (id) => (id === 1 ? 0.9 : 0.2));
  assert.deepEqual(tie.map(([id]) => id), [4, 1, 3]);
});

test("the next unfinished board goes round past the end; −1 when all are complete", () => {
  const b = (done) => ({ total: 10, made: done ? 10 : 3 });
  const empty = { total: 0, made: 0 };
  const boards = [b(false), b(true), b(false), b(true)];
  assert.equal(unfinished(boards, 0), 0);
  assert.equal(unfinished(boards, 1), 2);
  assert.equal(unfinished(boards, 3), 0);
  assert.equal(unfinished([b(true), empty, b(false)], 0), 2);
  assert.equal(unfinished([b(true), empty], 1), -1);
});

test("entering the page: a stored board outside the boards is held to them, a complete board moves on", () => {
  const b = (done) => ({ total: 10, made: done ? 10 : 0 });
  const boards = [b(false), b(true), b(true), b(false)];
  const cases = [[0, 0], [1, 3], [2, 3], [3, 3], [9, 3], [-4, 0], [1.5, 0], [NaN, 0]];
  for (const [at, want] of cases) assert.equal(entryBoard(boards, at), want, String(at));
  const all = [b(true), b(true)];
  assert.equal(entryBoard(all, 1), 1);
  assert.equal(entryBoard(all, 7), 1);
  assert.equal(clampBoard(5, 3), 2);
});

test("marking the last undone colour of board 3 of 4 leads to board 1, past the end", () => {
  // Four 2 × 2 boards of a 4 × 4 grid; board index 2 uses colours 0 and 1, board 3 is done.
  const cells = Int16Array.from([0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 2, 2, 0, 0, 2, 2]);
  const zoneDone = { [zoneKey(2, 2, 2, 2)]: true, [zoneKey(0, 2, 2, 0)]: true, [zoneKey(2, 0, 2, 1)]: true };
  const finished = new Set();
  const key = (b, id) => zoneKey(b.x, b.y, 2, id);
  let t = tally({ cells, w: 4, h: 4, plate: 2, zoneDone, finished });
  assert.equal(toggleMark({ boards: t.boards, board: 2, hue: 1, zoneDone, finished, key }), true);
  t = tally({ cells, w: 4, h: 4, plate: 2, zoneDone, finished });
  const b = t.boards[2];
  const hue = nextHue(order(b, () => 0.9), 1, b.done);
  assert.equal(hue, -1);
  const next = unfinished(t.boards, 2);
  assert.equal(next, 0);
  const state = guideState(currentHue(b, order(b, () => 0.9), hue), t.total, next);
  assert.equal(state, "board");
  const texts = guideTexts({ state, at: 2, boardBeads: b.total, next, measure: "颗" });
  assert.deepEqual([texts.main, texts.second, texts.action], ["第 3 块拼好了", "放了 4 颗，喝口水再继续", "拼第 1 块"]);
});

test("after a mark the next undone colour follows in the order, going round", () => {
  const list = [[1, 9], [2, 8], [3, 7], [4, 6]];
  assert.equal(nextHue(list, 2, new Set()), 3);
  assert.equal(nextHue(list, 4, new Set()), 1);
  assert.equal(nextHue(list, 4, new Set([1])), 2);
  assert.equal(nextHue(list, 1, new Set([2, 3, 4])), -1);
});

test("un-marking a colour of an earlier version's all-boards list keeps it done on the other boards", () => {
  // Three 2 × 2 boards side by side, colour 7 on each; 7 is in `finished`.
  const cells = Int16Array.from([7, 7, 7, 1, 7, 7, 7, 7, 1, 7, 7, 7]);
  const zoneDone = {};
  const finished = new Set([7]);
  const key = (b, id) => zoneKey(b.x, b.y, 2, id);
  const t = tally({ cells, w: 6, h: 2, plate: 2, zoneDone, finished });
  assert.equal(toggleMark({ boards: t.boards, board: 0, hue: 7, zoneDone, finished, key }), false);
  assert.deepEqual([...finished], []);
  assert.deepEqual(zoneDone, { "1,0:7": true, "2,0:7": true });
  const after = tally({ cells, w: 6, h: 2, plate: 2, zoneDone, finished });
  assert.deepEqual(after.boards.map((b) => b.done.has(7)), [false, true, true]);
  // A plain un-mark deletes only this board's entry.
  toggleMark({ boards: after.boards, board: 1, hue: 7, zoneDone, finished, key });
  assert.deepEqual(zoneDone, { "2,0:7": true });
});

test("the colour box in each state", () => {
  const texts = (o) => {
    const t = guideTexts({ measure: "颗", ...o });
    return [t.main, t.second, t.action];
  };
  assert.deepEqual(texts({ state: "colour", code: "A1", beads: 12, done: false }), ["A1", "在这块板上放 12 颗", "这色拼好了"]);
  assert.deepEqual(texts({ state: "colour", code: "A1", beads: 12, done: true }), ["A1", "这块板的 12 颗已经拼好", "还没拼好"]);
  assert.deepEqual(texts({ state: "empty" }), ["还是空的", "先去画几格，再回来拼", "去修图"]);
  assert.deepEqual(texts({ state: "board", at: 1, boardBeads: 0, next: 3 }), ["第 2 块是空的", "这块不用放", "拼第 4 块"]);
  assert.deepEqual(texts({ state: "all", total: 2704, measure: "针" }), ["全部拼好了", "一共 2704 针，熨平就完成", "晒成品效果"]);
  assert.equal(guideState(4, 10, -1), "colour");
  assert.equal(guideState(-1, 0, -1), "empty");
  assert.equal(guideState(-1, 10, 2), "board");
  assert.equal(guideState(-1, 10, -1), "all");
  assert.equal(stepLine(1, 5), "第 2 色，共 5 色");
  assert.equal(stepLine(-1, 5), "");
});

test("the colour being placed and the previous-colour button", () => {
  const b = board([[1, 5], [2, 4], [3, 3]], [1]);
  const list = [...b.used];
  assert.equal(currentHue(b, list, 3), 3);
  assert.equal(currentHue(b, list, 1), 1, "a done colour stays when chosen");
  assert.equal(currentHue(b, list, 9), 2, "a colour not on the board gives the first undone one");
  assert.equal(currentHue(board([[1, 5]], [1]), [[1, 5]], -1), -1);
  assert.equal(previousHue(list, 0), -1);
  assert.equal(previousHue(list, 2), 2);
  assert.equal(previousHue(list, -1), 3, "with no colour chosen: the last colour");
  assert.equal(previousHue([], -1), -1);
});
