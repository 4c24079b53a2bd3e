// Saving the open work: its record, the working copy after every change, the Android journal copy, and
// discarding a picture no stored work refers to any more.
import { S, palettes, provide } from "./frame.js";
import { touched } from "./changes.js";
import { optionValues } from "../adjust/panel.js";
import { recordOf, valid as validFor, refersTo } from "./record.js";
import { active, library, original, read, readable, readKind, savedText, write } from "./storage.js";

/** The key of the journal copy in the picture store. */
export const journalKey = "tovel-working";

// Numbers each persist, so that only the latest one sets the final status of a journal write.
let revision = 0;
// The latest persist could not write the working copy: it holds an older state of the open work.
let behind = false;

/** True on any Android user agent: the web view there may defer local-storage writes past the process's end. */
export function journalled() {
  return /android/i.test((globalThis.navigator && navigator.userAgent) || "");
}

/** The stored form of the open work. */
export function snapshot() {
  return recordOf(S, optionValues(), Date.now());
}

/** True when a record can be opened with the tables of this page. */
export function valid(record) {
  return validFor(record, palettes());
}

/** The stored library entries that are records (anything else in the list is no work). */
export function libraryEntries() {
  return readKind(library, []).filter((e) => e !== null && typeof e === "object" && !Array.isArray(e));
}

/** The open work is the untouched built-in sample: the sample as source, no hand edits, no progress. */
export function pristine() {
  return !!S.source && S.src == null && !S.dirty && !touched();
}

/**
 * Deletes picture id from the picture store unless it is empty, belongs to the open work, or the stored
 * working copy or a library entry still refers to it. A failed delete is ignored.
 */
export function discardImage(id) {
  // The open work may hold a picture that a failed save kept out of the working copy.
  if (!id || id === S.imageId) return;
  // Without readable storage the references are unknown: keep the picture.
  if (!readable()) return;
  if (refersTo(id, read(active, null), libraryEntries())) return;
  original(id, null).catch(() => {});
}

function storedPicture() {
  const working = read(active, null);
  return working && typeof working.imageId === "string" ? working.imageId : "";
}

/**
 * Saves the open work as the working copy (and, on Android, as the journal copy); nothing without a
 * grid, or while a new work's first grid is still owed.
 */
export function persist() {
  // While a fresh answer is owed the grid on screen belongs to the work before.
  if (!S.cells || S.owed) return;
  const before = storedPicture();
  const record = snapshot();
  const mine = ++revision;
  const saved = write(active, record);
  behind = !saved;
  if (saved) savedText("已自动保存在本机");
  const replaced = before !== record.imageId;
  if (!journalled()) {
    if (saved && replaced) discardImage(before);
    return;
  }
  // The journal is a separate durable transaction; the work counts as saved only once it completes.
  savedText("正在保存…");
  original(journalKey, record).then(
    () => {
      if (mine === revision) savedText("已自动保存在本机");
      if (replaced) discardImage(before);
    },
    () => {
      if (mine === revision) savedText(saved ? "已保存 · 请正常退出" : "空间不足，保存失败");
    },
  );
}

/** Saves the open work again when its latest save did not fit (after space was freed). */
export function persistOwed() {
  if (behind) persist();
}

provide({ persist });
