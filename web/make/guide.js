// The assembly guide's rules: the order of work on one board, the next unfinished board, where the
// guide stands, what its panel says, and what marking changes. Pure: boards are the `boards` of a tally
// ({x, y, used, done, total, made}).

const complete = (b) => b.made === b.total;

/**
 * The board's [index, beads] entries in the order of work: most beads first (ties keep the order of
 * first appearance), then the darkest of the colours that are dark (L below 0.45) and cover at least
 * 5 % of the board moved to the front. Dark outlines first give the rest something to line up with.
 * `lightness(id)` answers a colour's Oklab L.
 */
export function order(board, lightness) {
  const list = [...board.used].sort((a, b) => b[1] - a[1]);
  let dark = -1;
  let least = Infinity;
  list.forEach(([id, n], i) => {
    if (n * 20 < board.total) return;
    const L = lightness(id);
    if (L < 0.45 && L < least) {
      least = L;
      dark = i;
    }
  });
  if (dark > 0) list.unshift(...list.splice(dark, 1));
  return list;
}

/** The first board at or after `from`, going round, that is not complete; −1 when every board is. */
export function unfinished(boards, from) {
  const n = boards.length;
  for (let k = 0; k < n; k++) {
    const i = (((from + k) % n) + n) % n;
    if (!complete(boards[i])) return i;
  }
  return -1;
}

/** A board index held to the boards there are (a stored `at` may lie outside them). */
export function clampBoard(at, count) {
  if (!Number.isInteger(at) || at < 0 || count < 1) return 0;
  return Math.min(at, count - 1);
}

/** Where the guide starts on entering the page: off a complete board onto the next unfinished one. */
export function entryBoard(boards, at) {
  const i = clampBoard(at, boards.length);
  if (!complete(boards[i])) return i;
  const next = unfinished(boards, i);
  return next < 0 ? i : next;
}

/** The colour being placed: `hue` when the board uses it, else the first colour of the list not done. */
export function currentHue(board, list, hue) {
  if (board.used.has(hue)) return hue;
  const open = list.find(([id]) => !board.done.has(id));
  return open ? open[0] : -1;
}

/**
 * The panel's state: "colour" (a colour is being placed), "empty" (the grid has no bead), "board" (this
 * board is complete, `next` is not) or "all" (every board is complete).
 */
export function guideState(hue, beads, next) {
  if (hue >= 0) return "colour";
  if (beads === 0) return "empty";
  return next >= 0 ? "board" : "all";
}

/**
 * The texts of the colour box for a state: the main line, the second line, the main button's label and
 * icon. `o` holds {state, code, beads (of the colour on this board), done, at, boardBeads, next, total,
 * measure}.
 */
export function guideTexts(o) {
  const m = o.measure;
  switch (o.state) {
    case "colour":
      return o.done
        ? { main: o.code, second: `这块板的 ${o.beads} ${m}已经拼好`, action: "还没拼好", icon: "Undo2" }
        : { main: o.code, second: `在这块板上放 ${o.beads} ${m}`, action: "这色拼好了", icon: "Check" };
    case "empty":
      return { main: "还是空的", second: "先去画几格，再回来拼", action: "去修图", icon: "Pencil" };
    case "board":
      return o.boardBeads > 0
        ? { main: `第 ${o.at + 1} 块拼好了`, second: `放了 ${o.boardBeads} ${m}，喝口水再继续`, action: `拼第 ${o.next + 1} 块`, icon: "ArrowRight" }
        : { main: `第 ${o.at + 1} 块是空的`, second: "这块不用放", action: `拼第 ${o.next + 1} 块`, icon: "ArrowRight" };
    default:
      return { main: "全部拼好了", second: `一共 ${o.total} ${m}，熨平就完成`, action: "晒成品效果", icon: "Sparkles" };
  }
}

/** The panel's progress line, which the narrow header repeats. */
export function progressLine(made, total, measure) {
  return `总进度 ${made} / ${total} ${measure}`;
}

/** The step line of the narrow layout: "第 <k> 色，共 <n> 色" while a colour is placed, else "". */
export function stepLine(index, colours) {
  return index >= 0 ? `第 ${index + 1} 色，共 ${colours} 色` : "";
}

/** The colour the previous-colour button picks, or −1 when it is disabled. */
export function previousHue(list, index) {
  if (list.length === 0 || index === 0) return -1;
  return index < 0 ? list[list.length - 1][0] : list[index - 1][0];
}

/** After marking `hue` done: the first colour after it in the list, going round, not done; −1 none. */
export function nextHue(list, hue, done) {
  const at = list.findIndex(([id]) => id === hue);
  for (let k = 1; k < list.length; k++) {
    const id = list[(at + k) % list.length][0];
    if (id !== hue && !done.has(id)) return id;
  }
  return -1;
}

/**
 * Toggles the done mark of colour `hue` on board `board` (index into `boards`), in place on `zoneDone`
 * and `finished` (a Set). Un-marking a colour that is done on every board (an earlier version's
 * `finished`) first gives each board that uses it its own mark, so only this board changes. `key(b, id)`
 * is the progress key of a colour on board b. Answers true when the colour is now done.
 */
export function toggleMark({ boards, board, hue, zoneDone, finished, key }) {
  const b = boards[board];
  if (b.done.has(hue)) {
    if (finished.has(hue)) {
      finished.delete(hue);
      for (const other of boards) if (other.used.has(hue)) zoneDone[key(other, hue)] = true;
    }
    delete zoneDone[key(b, hue)];
    return false;
  }
  zoneDone[key(b, hue)] = true;
  return true;
}
