// Filing the open work into the library before another one opens, opening a stored work or the sample,
// and the start-up: the library's identity repair, the import of the earlier versions' draft and the
// choice of what opens first.
import { $, S, hooks, palettes, provide, engine } from "./frame.js";
import { useSource, useCrop, sourceChanged } from "./changes.js";
import { useOptions, useSize } from "../adjust/panel.js";
import { go } from "../src/nav.js";
import { newId } from "../src/ids.js";
import { sampleImage } from "../src/sample.js";
import { defaults } from "../studio/index.js";
import { draftEntry, journalWins, startPick, withIds } from "./record.js";
import { journalKey, journalled, libraryEntries, pristine, snapshot, valid } from "./persist.js";
import { restore } from "./restore.js";
import { active, draft, library, original, read, readKind, stored, write } from "./storage.js";
import { releaseThumb } from "./thumbnail.js";

/**
 * Files the open work at the front of the library (replacing its older entry) and answers true, so the
 * caller may replace the open work. Nothing is filed without beads, for the untouched sample, or while
 * a new work's first grid is owed (the grid on screen is then the work before, filed already). When the
 * library cannot be written, the user decides: true gives the open work up, false keeps it.
 */
export function shelve() {
  if (!S.cells || S.owed || !S.counts.length || pristine()) return true;
  const me = snapshot();
  const rest = libraryEntries().filter((e) => e.id !== me.id);
  if (write(library, [me, ...rest])) return true;
  return confirm("本机空间不够，当前作品存不下。继续会丢掉它，确定继续吗？");
}

/** Opens a stored work and shows page; the open work itself only shows page. */
export function openWork(record, page) {
  if (record && record.id === S.wid) {
    go(page);
    return;
  }
  if (!shelve()) return;
  if (!restore(record)) return;
  go(page);
}

/**
 * The built-in sample as a new work, converted afresh (its answer brings the grid, name, histories and
 * progress): a new identity, no picture id, the default board, the whole picture, default options,
 * width 52, beads on the standard table. Files nothing and shows nothing.
 */
export function sampleAfresh() {
  S.restoring++;
  releaseThumb();
  S.wid = newId();
  S.imageId = "";
  S.spec = { ...defaults };
  useSource(sampleImage(), null);
  useCrop([0, 0, 1, 1]);
  useOptions({});
  useSize("52");
  hooks.setMode(0);
  hooks.generate(true);
  sourceChanged();
}

/** Files the open work and starts afresh on the sample, on the adjust step. */
export function openSample() {
  if (!shelve()) return;
  sampleAfresh();
  // Already the step, so showing it saves nothing: the old grid must not be stored under the new identity.
  S.step = "adjust";
  go("adjust");
}

/** Gives every library entry without an identity one; files the earlier versions' draft into a library that does not exist yet. */
function repairLibrary() {
  const fixed = withIds(readKind(library, []), newId);
  if (fixed) write(library, fixed);
  const old = read(draft, null);
  if (!stored(library) && valid(old)) write(library, [draftEntry(old, newId)]);
}

const journalWait = 2000;

// On Android the journal copy may be newer than the working copy (local storage can lose its last
// writes when the process ends); the main area stays inert while it is read, for at most 2 s.
async function newest(working) {
  const main = $("main");
  main.inert = true;
  const journal = await Promise.race([
    original(journalKey).catch(() => undefined),
    new Promise((done) => setTimeout(done, journalWait)),
  ]);
  main.inert = false;
  return journalWins(journal, working, palettes()) ? journal : working;
}

/** Opens the stored work start-up should open and answers true; false leaves the sample to be converted. */
async function startChoice() {
  const old = read(draft, null);
  let saved = read(active, null);
  if (journalled()) saved = await newest(saved);
  // Restoring recounts and draws the tray, which needs the engine's colour model.
  await Promise.resolve(engine().engineReady).catch(() => {});
  const pick = startPick({ saved, draft: old, library: libraryEntries(), palettes: palettes() });
  return pick.record ? restore(pick.record) : false;
}

provide({ repairLibrary, startChoice });
