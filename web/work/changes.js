// Every change of the open work and its history goes through this module: installing a grid, the
// after-change refresh, undo frames, checkpoints and history steps. It announces what changed; the
// board, the editor, the tray, the adjust panel and the other pages subscribe with on(name, fn).
//
// Announcements are synchronous: each one calls its subscribers at once, in the order they subscribed,
// before the operation that announced it goes on. Their order within an operation is fixed here:
//
//   install(grid, how)      grid → the refresh's seven → ink (when the ink is picked) → installed
//   useFrame(f)             grid → installed
//   refresh(redraw, changed) paint (only when redraw) → controls → figures → heading → save → tray → page
//   historyMove(from, to)   moving → useFrame's → the refresh's → moved
//   takeBack(redoBefore)    useFrame's → the refresh's
//   sourceChanged()         source
import { S, palettes } from "./frame.js";
import { countColors, pushCheckpoint, moveFrame, invalidateProgress } from "../edit/history.js";

/**
 * Names and payloads of the announcements. `cause` is "conversion", "restore", "remap", "start" (a new
 * work begun without a conversion) or "frame" (an undo frame went in).
 */
const names = [
  // A grid went in, before any refresh: {cause, fresh (a new work), resized (size or, for a frame, crop)}.
  "grid",
  // The refresh, in its order; each gets {redraw, changed}, `figures` on also gets {beads}.
  "paint", // the board repaints (only when the refresh redraws)
  "controls", // undo and redo controls, the title's tooltip, the size note (before the recount)
  "figures", // figures from the new counts: the adjust panel's statistics, the tray's title
  "heading", // the header's title and status line
  "save", // the working copy
  "tray", // the tray's rows and the ink controls
  "page", // the page on screen ({page} is added): merge hint, preparation, assembly, export preview
  // The ink was set: picked from the new counts after an install, or given by a new start.
  "ink",
  // An install or a frame is complete: {cause, fresh}.
  "installed",
  // A history step is about to put a frame in: a scheduled or running conversion must not land.
  "moving",
  // A history step is done (refreshed).
  "moved",
  // The source picture, its name or its crop changed.
  "source",
];

const subscribers = new Map(names.map((name) => [name, []]));

/** Subscribes fn(payload) to an announcement; an unknown name is a programming error. */
export function on(name, fn) {
  const list = subscribers.get(name);
  if (!list) throw new Error(`unknown announcement ${name}`);
  if (typeof fn !== "function") throw new Error(`subscriber of ${name} is not a function`);
  list.push(fn);
}

function announce(name, payload = {}) {
  for (const fn of subscribers.get(name)) fn(payload);
}

// How undo frames read and set the adjust panel's controls; the panel registers it.
let panel = {
  settings: () => ({ options: {}, area: S.area, size: "" }),
  useSettings() {},
};

/**
 * Registers the adjust panel's side of the undo frames: `settings()` answers the AppliedSettings of the
 * controls ({options, area, size}); `useSettings({options, craft, brand, size})` puts a frame's into them.
 */
export function provideSettings({ settings, useSettings }) {
  panel = { settings, useSettings };
}

/** The after-change refresh every change of the grid, palette, name or board specification ends in. */
export function refresh(redraw = true, changed = false) {
  const top = S.undo[S.undo.length - 1];
  if (changed && S.dirty && top && top.brand === S.brand && top.cells.length === S.cells.length && top.w === S.w) {
    invalidateProgress({ cells: S.cells, before: top.cells, w: S.w, plate: S.spec.plate, zoneDone: S.zoneDone, finished: S.finished });
  }
  const news = { redraw, changed };
  if (redraw) announce("paint", news);
  announce("controls", news);
  const { counts, beads } = countColors(S.cells);
  S.counts = counts;
  announce("figures", { ...news, beads });
  announce("heading", news);
  announce("save", news);
  announce("tray", news);
  announce("page", { ...news, page: S.page });
}

/**
 * Installs a grid as the open work's, in this order:
 * 1. History: with `how.clear` both histories are emptied; otherwise `how.step` (an UndoFrame), when
 *    given, goes onto undo without dropping a frame, and redo is emptied.
 * 2. Every field of `grid` goes into the open work: `w`, `h`, `brand` (the palette follows), `cells`
 *    (copied to 16 bits), `craft`, and whatever else it holds (`dirty`, `name`, `zoneDone`, `finished`,
 *    `at`, `hue`, `ink`, ...). `applied` := `how.applied`, or the panel's settings at this moment.
 * 3. "grid" {cause, fresh, resized}; then `ink` := `grid.ink`, or 0; `refresh()`.
 * 4. When `how.emptyInk` is given: `ink` := the most used colour, or `how.emptyInk` on a grid without
 *    beads; then "ink".
 * 5. "installed" {cause, fresh}.
 * `how.cause` names the road (see the announcements); `how.fresh` marks a new work.
 */
export function install(grid, { cause, fresh = false, clear = false, step = null, applied, emptyInk } = {}) {
  if (clear) {
    S.undo.length = 0;
    S.redo.length = 0;
  } else if (step) {
    S.undo.push(step);
    S.redo.length = 0;
  }
  const resized = grid.w !== S.w || grid.h !== S.h || !S.cells;
  const { cells, ...fields } = grid;
  Object.assign(S, fields, { pal: palettes()[grid.brand], cells: Int16Array.from(cells) });
  S.applied = applied !== undefined ? applied : panel.settings();
  announce("grid", { cause, fresh, resized });
  S.ink = grid.ink ?? 0;
  refresh();
  if (emptyInk !== undefined) {
    S.ink = S.counts.length ? S.counts[0][0] : emptyInk;
    announce("ink");
  }
  announce("installed", { cause, fresh });
}

/** The editing state of this moment, as an undo frame. */
export function frame() {
  const { options, size } = panel.settings();
  return {
    zoneDone: { ...S.zoneDone },
    cells: Int16Array.from(S.cells),
    brand: S.brand,
    ink: S.ink,
    finished: [...S.finished],
    w: S.w,
    h: S.h,
    craft: S.craft,
    dirty: S.dirty,
    options,
    area: S.area,
    size,
  };
}

/** Installs an undo frame: its state, then its options, craft, palette key and width in the panel. */
export function useFrame(f) {
  const resized = f.w !== S.w || f.h !== S.h || JSON.stringify(f.area) !== JSON.stringify(S.area);
  Object.assign(S, {
    zoneDone: { ...f.zoneDone },
    cells: Int16Array.from(f.cells),
    brand: f.brand,
    ink: f.ink,
    w: f.w,
    h: f.h,
    craft: f.craft,
    dirty: f.dirty,
    area: f.area,
  });
  S.pal = palettes()[f.brand];
  S.finished = new Set(f.finished);
  S.hue = -1;
  panel.useSettings({ options: f.options, craft: f.craft, brand: f.brand, size: f.size });
  S.applied = panel.settings();
  announce("grid", { cause: "frame", fresh: false, resized });
  announce("installed", { cause: "frame", fresh: false });
}

/** Records the state before an edit; more than 40 frames drop the oldest. */
export function checkpoint() {
  pushCheckpoint(S.undo, frame());
  S.redo.length = 0;
  S.dirty = true;
}

/**
 * Takes the newest checkpoint back as if its edit never began: its frame goes back in and the redo
 * history becomes `redoBefore`, the one the checkpoint emptied. (A second finger cancels a stroke so.)
 */
export function takeBack(redoBefore) {
  const f = S.undo.pop();
  useFrame(f);
  S.redo.push(...redoBefore);
  refresh();
}

/**
 * One step of undo (undo → redo) or redo (redo → undo). Nothing while a new work's first grid is owed:
 * the stacks still hold the history of the work before, which is filed, and stepping would drop the
 * answer that starts the new one.
 */
export function historyMove(from, to) {
  if (!from.length || S.owed) return;
  announce("moving");
  useFrame(moveFrame(from, to, frame()));
  refresh();
  announce("moved");
}

export const undo = () => historyMove(S.undo, S.redo);
export const redo = () => historyMove(S.redo, S.undo);

/** Sets the source picture (none: null) and, for a picture file, its name (else null). */
export function useSource(source, src) {
  S.source = source;
  S.src = src;
}

/** Sets the crop of the source picture: [left, top, width, height] as fractions of the picture. */
export function useCrop(area) {
  S.area = area;
}

/**
 * Announces that the source picture, its name or its crop changed. Called once they are set and the
 * panel shows the work's settings, so that the previews it starts use them.
 */
export function sourceChanged() {
  announce("source");
}

/** Sets the drawing colour; the tray and the ink controls follow. */
export function useInk(i) {
  S.ink = i;
  announce("ink");
}

/** The open work has assembly progress: a board's colour marked done, or a colour done on every board. */
export function touched() {
  return Object.values(S.zoneDone).some((v) => v === true) || S.finished.size > 0;
}
