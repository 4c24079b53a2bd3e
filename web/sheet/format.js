// The sheet file: the portable form of one work, a JSON text carrying its grid, palette key, craft,
// board specification and progress, and the kit itself for a work on a custom kit. Writing builds it from
// the work's record; reading takes only what can be trusted and always makes a new work. Pure: callers
// pass the tables, the kit store, the identity maker and what to do with the outcome.
import { defaults } from "../studio/index.js";
import { valid } from "../work/record.js";
import { craftOf, finishedOf, nameOf, specOf, stageOf, zoneMarks } from "../work/sanitise.js";
import { isObject, keepKit, kitName, kitPrefix, kitValid, taken } from "../kits/rules.js";

/** The format tag every sheet file carries. */
export const sheetTag = "tovel-sheet";

/** The one notice for a file that is no sheet file. */
export const notSheet = "这不是Tovel的图纸文件。照片请用「选择图片」";

/**
 * The sheet file of a work record: the record's keys in their order with the given name, no picture and
 * no sample, then the format tag, then the kit for a work on a custom kit (`palette`, its table).
 */
export function sheetOf(record, name, palette) {
  const sheet = { ...record, name, imageId: "", sample: false, format: sheetTag };
  if (String(record.brand).startsWith(kitPrefix)) sheet.kit = palette;
  return sheet;
}

/** The kit a parsed sheet file brings that is to be kept ({key, list}), or null: none, malformed, or its key already taken. */
export function carriedKit(file, tables, stored) {
  if (!isObject(file)) return null;
  const { brand: key, kit } = file;
  if (!kitName(key) || taken(key, tables, stored) || !kitValid(kit)) return null;
  return { key, list: kit };
}

/**
 * The new work a parsed sheet file opens as, or null when it is not a work for these tables. Only these
 * fields are given; restore gives every other its default (board 0, the whole picture, no picture, the
 * page's options).
 */
export function sheetWork(file, tables, makeId) {
  if (!valid(file, tables)) return null;
  const craft = craftOf(file.craft);
  if (craft === null) return null;
  return {
    id: makeId(),
    name: nameOf(file.name),
    brand: file.brand,
    craft,
    w: file.w,
    h: file.h,
    cells: file.cells.slice(),
    // A file carries no history, so its grid counts as hand work.
    edited: true,
    stage: stageOf(file.stage, "retouch"),
    // Unlike a stored work, a file without a good specification gets the defaults, 52 pegs a side.
    spec: specOf(file.spec ?? {}) || { ...defaults },
    zoneDone: zoneMarks(file.zoneDone),
    finished: finishedOf(file.finished),
  };
}

/**
 * Reads the text of a sheet file. A kit it carries is kept first (and stays kept should the file then
 * fail); a kit that cannot be stored stops the reading silently, the store having reported. Then the
 * new work goes to `open`, or `refuse` gets the notice. Answers "opened", "refused" or "stopped".
 * `kits` is the kit store ({read, write}) and `tables` the palette set, which gains the kit.
 */
export function readSheet(text, { tables, kits, makeId, open, refuse }) {
  let file;
  try {
    file = JSON.parse(text);
  } catch {
    refuse(notSheet);
    return "refused";
  }
  const kit = carriedKit(file, tables, kits.read());
  if (kit && !keepKit(kit.key, kit.list, tables, kits)) return "stopped";
  const work = sheetWork(file, tables, makeId);
  if (!work) {
    refuse(notSheet);
    return "refused";
  }
  open(work);
  return "opened";
}
