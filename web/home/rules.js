// The rules of the home page's lists and names: which stored works are listed, which get a card, the
// name a rename or a copy gives, and a work's time as the works view shows it. Pure.
import { cut } from "../work/sanitise.js";

/** The longest name any road of the interface gives a work, in characters. */
export const nameLimit = 40;

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

/**
 * The works to list: `open` (the open work's record, or null when it is not to be listed) first, then
 * each stored entry that `isValid` accepts, in stored order, except the open work's own (`openId`),
 * whose stored entry may be older than the open work.
 */
export function listWorks({ open, openId, entries, isValid }) {
  const stored = entries.filter((e) => isObject(e) && e.id !== openId && isValid(e));
  return open ? [open, ...stored] : stored;
}

/** How many works get a card on the home page. */
export const cardCount = 3;

/** The works that get a card, and whether the sample card follows them (when fewer than three do). */
export function cardsFor(works) {
  const shown = works.slice(0, cardCount);
  return { works: shown, sample: shown.length < cardCount };
}

/** The name a name field gives: the trimmed text, at most 40 characters; the current name when it is blank. */
export function typedName(text, current) {
  const name = cut(String(text).trim(), nameLimit);
  return name === "" ? current : name;
}

/** The name of a copy: the typed name, or when that is the current name, its first 36 characters and " 副本". */
export function copyName(typed, current) {
  return typed === current ? cut(current, nameLimit - 4) + " 副本" : typed;
}

const two = (n) => String(n).padStart(2, "0");

/** A record's time as month/day hour:minute in local time (12/20 09:05); no usable time reads as the moment 0. */
export function whenText(time) {
  let d = new Date(typeof time === "number" ? time : 0);
  // Beyond the clock's range (or not a number at all) a date is invalid.
  if (Number.isNaN(d.getTime())) d = new Date(0);
  return `${d.getMonth() + 1}/${d.getDate()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
