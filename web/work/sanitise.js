// The rules that make the fields of a stored work or a sheet file safe to open. A field of the wrong
// type or out of its range takes the value given here, so that one bad stored record can never keep
// the page from starting. Pure: no page state, no storage.
import { defaults as specDefaults } from "../studio/index.js";
import { controls, switches } from "../adjust/options.js";

/** The four working steps a work can resume at. */
export const stages = ["adjust", "retouch", "prep", "make"];

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

/** The working step `value` when it is one of `stages`, else `fallback`. */
export function stageOf(value, fallback) {
  return stages.includes(value) ? value : fallback;
}

/** Progress marks: only entries exactly true under a key "column,row:index" (digits only). */
export function zoneMarks(value) {
  const out = {};
  if (!isObject(value)) return out;
  for (const [key, mark] of Object.entries(value)) if (mark === true && /^\d+,\d+:\d+$/.test(key)) out[key] = true;
  return out;
}

/** The older all-boards progress: the integer entries of a list; nothing for anything else. */
export function finishedOf(value) {
  return Array.isArray(value) ? value.filter((v) => Number.isInteger(v)) : [];
}

const within = (v, lo, hi) => typeof v === "number" && Number.isFinite(v) && v >= lo && v <= hi;

/**
 * A board specification {diameter, pitch, plate} when diameter is a number 1–10, pitch 1–12 and plate an
 * integer 10–160; null otherwise.
 */
export function specOf(value) {
  if (!isObject(value)) return null;
  const { diameter, pitch, plate } = value;
  if (!within(diameter, 1, 10) || !within(pitch, 1, 12) || !Number.isInteger(plate) || !within(plate, 10, 160)) return null;
  return { diameter, pitch, plate };
}

/** The board specification of a stored work: 29-peg plates when it has none, the defaults when it is bad. */
export function storedSpec(value) {
  if (value === undefined || value === null) return { ...specDefaults, plate: 29 };
  return specOf(value) || { ...specDefaults };
}

/** The first n characters of a text, counted in code points, so a surrogate pair is never split. */
export function cut(text, n) {
  return Array.from(text).slice(0, n).join("");
}

/** A work's name: a text (a number or a truth value as its text), "我的图纸" when missing or empty, 40 characters at most. */
export function nameOf(value) {
  const text = typeof value === "string" ? value : typeof value === "number" || typeof value === "boolean" ? String(value) : "";
  return text === "" ? "我的图纸" : cut(text, 40);
}

/** A craft 0–3 given as a number or as its decimal text; null for anything else. */
export function craftOf(value) {
  if (typeof value === "string" && /^[0-3]$/.test(value)) return Number(value);
  return Number.isInteger(value) && value >= 0 && value <= 3 ? value : null;
}

/** A crop: four finite fractions with a positive size inside the picture; the whole picture otherwise. */
export function areaOf(value) {
  const slack = 1e-9;
  if (Array.isArray(value) && value.length === 4 && value.every((v) => typeof v === "number" && Number.isFinite(v))) {
    const [x, y, w, h] = value;
    if (x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 1 + slack && y + h <= 1 + slack) return [x, y, w, h];
  }
  return [0, 0, 1, 1];
}

/** A picture id: a text, else none (""). */
export function pictureIdOf(value) {
  return typeof value === "string" ? value : "";
}

const choices = {
  difficulty: ["", "easy", "detail"],
  method: ["cartoon", "anime", "photo", "strong", "raw"],
  profile: ["", "face", "pet"],
  dither: ["", "fs", "at"],
};

const numeric = (v) => (typeof v === "number" && Number.isFinite(v)) || (typeof v === "string" && v.trim() !== "" && Number.isFinite(Number(v)));

function optionFits(key, v) {
  if (switches.has(key)) return typeof v === "boolean";
  if (choices[key]) return choices[key].includes(v);
  if (key === "limit") return typeof v === "string";
  if (key === "maxColors") return v === "" || numeric(v);
  return numeric(v);
}

/**
 * The conversion options of a stored work with every value of the wrong type left out (the panel puts
 * its default there); numbers become their text, as the controls hold them.
 */
export function optionsOf(value) {
  const out = {};
  if (!isObject(value)) return out;
  for (const key of controls) {
    const v = value[key];
    if (v === undefined || v === null || !optionFits(key, v)) continue;
    out[key] = typeof v === "number" ? String(v) : v;
  }
  return out;
}
