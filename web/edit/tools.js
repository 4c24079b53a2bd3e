// Cell geometry of the painting tools: the brush along a line, the flood fill and the mirror.

/** The brush centres from the last painted cell [a, b] to [x, y]: one per step of the longer axis. */
export function lineCentres([a, b], [x, y]) {
  const n = Math.max(1, Math.abs(x - a), Math.abs(y - b));
  const out = [];
  // Math.round takes halves toward +∞, which is the rounding the strokes use.
  for (let k = 1; k <= n; k++) out.push([Math.round(a + ((x - a) * k) / n), Math.round(b + ((y - b) * k) / n)]);
  return out;
}

/** Calls visit(i) for every cell of the square brush of side `brush` at (cx, cy), clipped to the grid. */
export function brushCells(cx, cy, brush, w, h, visit) {
  const r = (brush - 1) / 2;
  const y0 = Math.max(0, cy - r);
  const y1 = Math.min(h - 1, cy + r);
  const x0 = Math.max(0, cx - r);
  const x1 = Math.min(w - 1, cx + r);
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) visit(y * w + x);
}

/**
 * Paints the brush along the line from `last` (or p itself at a stroke's start) to p with `value`;
 * `drawn(i)` is told of every cell written. Answers the new last point.
 */
export function paintLine(grid, last, p, brush, value, drawn = () => {}) {
  const { cells, w, h } = grid;
  for (const [cx, cy] of lineCentres(last || p, p)) {
    brushCells(cx, cy, brush, w, h, (i) => {
      cells[i] = value;
      drawn(i);
    });
  }
  return p;
}

/**
 * Fills the 4-connected region of cell i's colour with ink, using an explicit stack so that regions of
 * a whole 500 × 500 grid fill. Answers the number of cells changed.
 */
export function floodFill(grid, i, ink) {
  const { cells, w, h } = grid;
  const prev = cells[i];
  if (prev === ink) return 0;
  const stack = [i];
  let changed = 0;
  const last = w * h - w;
  while (stack.length) {
    const c = stack.pop();
    if (cells[c] !== prev) continue;
    cells[c] = ink;
    changed++;
    const x = c % w;
    if (x > 0) stack.push(c - 1);
    if (x < w - 1) stack.push(c + 1);
    if (c >= w) stack.push(c - w);
    if (c < last) stack.push(c + w);
  }
  return changed;
}

/** Reverses every row in place: the whole picture flipped left to right. */
export function mirrorRows(grid) {
  const { cells, w, h } = grid;
  for (let y = 0; y < h; y++) {
    for (let l = y * w, r = l + w - 1; l < r; l++, r--) {
      const t = cells[l];
      cells[l] = cells[r];
      cells[r] = t;
    }
  }
}

/** The cell [x, y] under a point given relative to the canvas, or null outside the shown area. */
export function cellAt(dx, dy, unit, gw, gh) {
  const x = Math.floor(dx / unit);
  const y = Math.floor(dy / unit);
  return x >= 0 && x < gw && y >= 0 && y < gh ? [x, y] : null;
}
