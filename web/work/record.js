// The stored form of a work and the rules over stored works: building a record from the open work,
// the structural check, the fields a restore opens with, the library's identity repair, the import of
// the earlier versions' draft and the start-up choice. Pure: callers pass the tables and the clock.
import { boardCount } from "../edit/history.js";
import { craftFor, offers } from "../palette/rules.js";
import { areaOf, craftOf, finishedOf, nameOf, optionsOf, pictureIdOf, stageOf, storedSpec, zoneMarks } from "./sanitise.js";

/** The keys of a work record, in the order every record is written. */
export const recordKeys = [
  "id", "stage", "at", "edited", "zoneDone", "w", "h", "name", "brand",
  "craft", "cells", "spec", "finished", "imageId", "area", "options", "sample", "time",
];

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

/**
 * The record of an open-work state `s` (the fields of the page's state), with the conversion options
 * read from the controls and the time of writing. `sample` is 2 while the source is the built-in sample
 * picture (a source without a file name).
 */
export function recordOf(s, options, time) {
  return {
    id: s.wid,
    stage: s.step,
    at: s.at,
    edited: s.dirty,
    zoneDone: { ...s.zoneDone },
    w: s.w,
    h: s.h,
    name: s.name,
    brand: s.brand,
    craft: s.craft,
    cells: Array.from(s.cells),
    spec: { diameter: s.spec.diameter, pitch: s.spec.pitch, plate: s.spec.plate },
    finished: [...s.finished],
    imageId: s.imageId,
    area: [...s.area],
    options,
    sample: s.source && s.src == null ? 2 : false,
    time,
  };
}

/**
 * True when a record can be opened: a known palette key (the table's own key), integer sizes 1–500 and
 * exactly w × h cells, each an integer from −1 to the palette's length − 1.
 */
export function valid(record, palettes) {
  if (!isObject(record)) return false;
  const { brand, cells, w, h } = record;
  if (typeof brand !== "string" || !Object.hasOwn(palettes, brand)) return false;
  if (!Array.isArray(cells)) return false;
  if (!Number.isInteger(w) || !Number.isInteger(h) || w < 1 || w > 500 || h < 1 || h > 500) return false;
  if (cells.length !== w * h) return false;
  const top = palettes[brand].length - 1;
  for (const v of cells) if (!Number.isInteger(v) || v < -1 || v > top) return false;
  return true;
}

/** The craft a valid record opens with: its own when its table offers it, else the one the table is made for. */
export function craftOfWork(record) {
  const craft = craftOf(record.craft);
  return craft !== null && offers(craft, record.brand) ? craft : craftFor(record.brand);
}

/**
 * The open-work fields of a valid record, every missing or unusable field given its default:
 * a new identity, board 0 (a board past the last held to the last), step "adjust", hand-edited, no progress, 29-peg plates without a
 * specification, the whole picture, no picture, the page's default options.
 */
export function openFields(record, makeId) {
  const spec = storedSpec(record.spec);
  const at = record.at;
  return {
    wid: typeof record.id === "string" && record.id !== "" ? record.id : makeId(),
    step: stageOf(record.stage, "adjust"),
    // A board past the last is held to the last one; anything else unusable is the first board.
    at: Number.isInteger(at) && at > 0 ? Math.min(at, boardCount(record.w, record.h, spec.plate) - 1) : 0,
    dirty: typeof record.edited === "boolean" ? record.edited : true,
    zoneDone: zoneMarks(record.zoneDone),
    w: record.w,
    h: record.h,
    name: nameOf(record.name),
    brand: record.brand,
    craft: craftOfWork(record),
    cells: record.cells,
    spec,
    finished: new Set(finishedOf(record.finished)),
    imageId: pictureIdOf(record.imageId),
    area: areaOf(record.area),
    options: optionsOf(record.options),
    sample: record.sample === 2,
  };
}

/** True for a record with assembly progress: a colour done on some board, or on every board. */
export function hasProgress(record) {
  return finishedOf(record.finished).length > 0 || (isObject(record.zoneDone) && Object.values(record.zoneDone).some((v) => v === true));
}

/** True for an untouched copy of an earlier version's sample: sample true, edited exactly false, no progress. */
export function earlierSample(record) {
  return isObject(record) && record.sample === true && record.edited === false && !hasProgress(record);
}

/** The library with a new identity for each entry lacking one (order kept); null when none lacks one. */
export function withIds(list, makeId) {
  const lacks = (e) => isObject(e) && (typeof e.id !== "string" || e.id === "");
  if (!list.some(lacks)) return null;
  return list.map((e) => (lacks(e) ? { ...e, id: makeId() } : e));
}

/** The earlier versions' draft as a library entry under a new identity. */
export function draftEntry(draft, makeId) {
  const { id, ...rest } = draft;
  return { id: makeId(), ...rest };
}

/** True when two records hold the same work apart from their identities. */
export function sameWork(a, b) {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete("id");
  for (const k of keys) if (JSON.stringify(a[k]) !== JSON.stringify(b[k])) return false;
  return true;
}

/** True when the journal copy should open instead of the working copy: valid and newer (or the only valid one). */
export function journalWins(journal, working, palettes) {
  if (!valid(journal, palettes)) return false;
  return !valid(working, palettes) || journal.time > working.time;
}

/**
 * What start-up opens: {record} to restore, or {sample: true} to convert the built-in sample afresh.
 * `saved` is the working (or journal) copy, `draft` the earlier versions' draft, `library` the stored
 * works. A draft that the library already holds opens as that entry, so it is never listed twice.
 */
export function startPick({ saved, draft, library, palettes }) {
  if (earlierSample(saved)) return { sample: true };
  if (valid(saved, palettes)) return { record: saved };
  if (valid(draft, palettes)) {
    const filed = library.find((e) => isObject(e) && typeof e.id === "string" && e.id !== "" && sameWork(e, draft));
    return { record: filed || draft };
  }
  return { sample: true };
}

/** True when a stored record (the working copy or a library entry) refers to picture id. */
export function refersTo(id, working, library) {
  return (isObject(working) && working.imageId === id) || library.some((e) => isObject(e) && e.imageId === id);
}
