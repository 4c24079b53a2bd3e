// Board plan, tallies and budget: pure functions over grids, progress marks and stock.

/** The board specification of a new work: bead diameter and peg pitch in mm, pegs per board side. */
export const defaults = Object.freeze({ diameter: 2.6, pitch: 2.8, plate: 52 });

const badPlan = "请检查底板与柱距";

/** Finished size [width cm, height cm] over the non-empty cells: centre distances plus one bead. */
export function measure(cells, w, diameter, pitch) {
  let l = Infinity, r = -Infinity, t = Infinity, b = -Infinity;
  for (let i = 0; i < cells.length; i++) {
    if (cells[i] < 0) continue;
    const x = i % w, y = (i - x) / w;
    if (x < l) l = x;
    if (x > r) r = x;
    if (y < t) t = y;
    if (y > b) b = y;
  }
  if (r < 0) return [0, 0];
  return [((r - l) * pitch + diameter) / 10, ((b - t) * pitch + diameter) / 10];
}

/**
 * Pegboards row-major from the top left, edge boards cut short. With a pitch in mm each board is further
 * cut into printable pages of at most 180 mm of board (the printable width of A4 at 1:1).
 */
export function tiles(w, h, plate, pitch) {
  const span = pitch === 0 ? plate : Math.min(plate, Math.floor(180 / pitch));
  // A plate that is not a whole number would put board corners between cells.
  if (!Number.isInteger(span) || span < 1 || !Number.isInteger(plate)) throw new Error(badPlan);
  const out = [];
  for (let by = 0; by < h; by += plate) {
    for (let bx = 0; bx < w; bx += plate) {
      const right = Math.min(w, bx + plate), bottom = Math.min(h, by + plate);
      for (let y = by; y < bottom; y += span) {
        for (let x = bx; x < right; x += span) {
          out.push({ x, y, cols: Math.min(span, right - x), rows: Math.min(span, bottom - y) });
        }
      }
    }
  }
  return out;
}

/** The progress key of colour id on the board whose top-left cell is (x, y): "col,row:id". */
export function zoneKey(x, y, plate, id) {
  return `${x / plate},${y / plate}:${id}`;
}

/** Per-board tally of beads and progress, with the grid's totals. */
export function tally({ cells, w, h, plate, zoneDone = {}, finished = [] }) {
  const everywhere = finished instanceof Set ? finished : new Set(finished);
  const marks = zoneDone || {};
  const boards = [];
  const colors = new Map();
  let total = 0, made = 0;
  for (const tile of tiles(w, h, plate, 0)) {
    const used = new Map();
    for (let y = tile.y; y < tile.y + tile.rows; y++) {
      const row = y * w;
      for (let x = tile.x; x < tile.x + tile.cols; x++) {
        const id = cells[row + x];
        if (id >= 0) used.set(id, (used.get(id) || 0) + 1);
      }
    }
    const board = { ...tile, used, done: new Set(), total: 0, made: 0 };
    for (const [id, n] of used) {
      board.total += n;
      colors.set(id, (colors.get(id) || 0) + n);
      if (everywhere.has(id) || marks[zoneKey(tile.x, tile.y, plate, id)] === true) {
        board.done.add(id);
        board.made += n;
      }
    }
    total += board.total;
    made += board.made;
    boards.push(board);
  }
  return { boards, total, made, colors };
}

/** The tally of a work (the open work's fields: cells, w, h, spec, zoneDone, finished). */
export function info(work) {
  return tally({
    cells: work.cells,
    w: work.w,
    h: work.h,
    plate: work.spec.plate,
    zoneDone: work.zoneDone,
    finished: work.finished,
  });
}

function owned(stock, code) {
  if (!stock) return 0;
  const n = stock instanceof Map ? stock.get(code) : Object.hasOwn(stock, code) ? stock[code] : 0;
  return Number.isFinite(n) ? n : 0;
}

/** What to buy for counts against the stock (colour code → beads owned), in packs at a price each. */
export function budget(counts, pal, stock, pack, price) {
  let packs = 0;
  const rows = counts.map(([id, n]) => {
    const have = owned(stock, pal[id][0]);
    const need = Math.max(0, n - have);
    const row = { id, n, have, need, packs: Math.ceil(need / pack) };
    packs += row.packs;
    return row;
  });
  return { rows, buy: packs * price };
}

/**
 * The rare colours of counts and the kept colour each folds into, or null when there is nothing to fold.
 * near is the colour model's nearest-swatch mapping (the engine's `nearest`).
 */
export function strays(counts, pal, near = globalThis.nearest) {
  let total = 0;
  for (const [, n] of counts) total += n;
  // 0.12 % of the beads, in integers so that 10 000 beads give 12 and not 11.
  const limit = Math.max(3, Math.floor((total * 12) / 10000));
  const rare = counts.filter(([, n]) => n <= limit);
  const kept = counts.filter(([, n]) => n > limit);
  if (rare.length === 0 || kept.length < 2) return null;
  const to = near(rare.map(([id]) => pal[id]), kept.map(([id]) => pal[id]));
  const map = new Map();
  let beads = 0;
  rare.forEach(([id, n], i) => {
    map.set(id, kept[to[i]][0]);
    beads += n;
  });
  return { ids: rare.map(([id]) => id), beads, map, left: kept.length };
}
