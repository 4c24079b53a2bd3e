// Colour counts, the undo stacks and the progress that an edit invalidates. Pure functions over plain
// arrays and records; the editor holds the state.

import { zoneKey } from "../studio/index.js";

export const undoLimit = 40;

/**
 * Pairs [index, cells] over the non-empty cells, most cells first; equal numbers keep the order in which
 * their colours first appear in a row-major scan. Also answers the number of non-empty cells.
 */
export function countColors(cells) {
  const seen = new Map();
  let beads = 0;
  for (let i = 0; i < cells.length; i++) {
    const v = cells[i];
    if (v < 0) continue;
    beads++;
    seen.set(v, (seen.get(v) || 0) + 1);
  }
  // Array sort is stable, so ties keep the first-appearance order of the map.
  const counts = [...seen].sort((a, b) => b[1] - a[1]);
  return { counts, beads };
}

/** Pushes a checkpoint frame, dropping the single oldest one when more than the limit are held. */
export function pushCheckpoint(undo, frame, limit = undoLimit) {
  undo.push(frame);
  if (undo.length > limit) undo.shift();
}

/**
 * One history step: the current state's frame goes onto `to`, the newest frame of `from` is answered for
 * installing. Null when `from` is empty (nothing happens then).
 */
export function moveFrame(from, to, current) {
  if (!from.length) return null;
  to.push(current);
  return from.pop();
}


/**
 * Removes the progress of every cell whose colour differs from the frame's: both the old and the new
 * colour lose their mark on that cell's board, and leave the all-boards list. Changes `zoneDone` and
 * `finished` (a Set) in place.
 */
export function invalidateProgress({ cells, before, w, plate, zoneDone, finished }) {
  for (let i = 0; i < cells.length; i++) {
    const now = cells[i];
    const old = before[i];
    if (now === old) continue;
    const x = i % w;
    const y = (i - x) / w;
    const bx = x - (x % plate);
    const by = y - (y % plate);
    for (const id of [now, old]) {
      if (id < 0) continue;
      delete zoneDone[zoneKey(bx, by, plate, id)];
      finished.delete(id);
    }
  }
}

/** Boards of a grid: ⌈w / plate⌉ × ⌈h / plate⌉. */
export function boardCount(w, h, plate) {
  return Math.ceil(w / plate) * Math.ceil(h / plate);
}
