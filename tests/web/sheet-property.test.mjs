// Random and mutated sheet files against the reader: it never throws, never leaves half a kit behind,
// and either opens a work that its tables can open or gives the one notice.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readSheet, notSheet } from "../../web/sheet/format.js";
import { valid, openFields } from "../../web/work/record.js";
import { stages } from "../../web/work/sanitise.js";

// A fixed seed, so that a failure repeats (mulberry32).
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const beads = [["A1", "#000000"], ["A2", "#FFFFFF"], ["A3", "#FF0000"]];
const tablesNow = () => ({ Beads: beads.map((s) => [...s]), "DMC Threads": [["310", "#000000"]], "自定 Here": [["H1", "#00FF00"]] });
const keys = ["id", "stage", "at", "edited", "zoneDone", "w", "h", "name", "brand", "craft", "cells", "spec", "finished", "imageId", "area", "options", "sample", "time", "format", "kit", "__proto__", "constructor", "prototype", "toString", "hasOwnProperty"];
const workKeys = ["id", "name", "brand", "craft", "w", "h", "cells", "edited", "stage", "spec", "zoneDone", "finished"].sort();

function oddValue(rnd, depth = 0) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const simple = [
    null, true, false, 0, -0, 1, -1, 2, 3, 4, 2.5, -7, 1e308, -1e308, 5e-324, 2 ** 53, -(2 ** 31), 500, 501, 160, 10, 12, 1,
    "", "0", "2", "3", "04", " 1", "length", "__proto__", "constructor", "自定 Here", "自定 Mine", "Beads", "DMC Threads",
    "😀".repeat(30), "a\ud800b", "\udc00", "\u0000", "e\u0301".repeat(50), "\u202e", "长".repeat(100), "1,0:2", "#ABCDEF",
  ];
  const kind = depth > 2 ? 0 : Math.floor(rnd() * 6);
  if (kind <= 2) return pick(simple);
  if (kind === 3) return Array.from({ length: Math.floor(rnd() * 6) }, () => oddValue(rnd, depth + 1));
  if (kind === 4) return Object.fromEntries(Array.from({ length: Math.floor(rnd() * 4) }, () => [pick([...keys, "diameter", "pitch", "plate", "0,0:1", "1,2:0"]), oddValue(rnd, depth + 1)]));
  // A swatch list, good or nearly so.
  return Array.from({ length: 1 + Math.floor(rnd() * 4) }, (_, i) => (rnd() < 0.9 ? [`K${i}`, pick(["#abcdef", "#ABCDEF", "#12345", "abcdef"]), ...(rnd() < 0.2 ? ["x"] : [])] : oddValue(rnd, depth + 1)));
}

/** A sheet file, sound or nearly so, with a few keys given odd values, as text. */
function sheetText(rnd) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const w = 1 + Math.floor(rnd() * 4);
  const h = 1 + Math.floor(rnd() * 4);
  const brand = pick(["Beads", "自定 Mine", "自定 Here", "DMC Threads", "自定 Skipped"]);
  const top = brand === "DMC Threads" || brand === "自定 Here" ? 0 : 2;
  const sheet = {
    id: "w", stage: pick(stages), at: 0, edited: false, zoneDone: { "0,0:1": true }, w, h, name: "兔", brand, craft: brand === "DMC Threads" ? 1 : 0,
    cells: Array.from({ length: w * h }, () => Math.floor(rnd() * (top + 2)) - 1), spec: { diameter: 2.6, pitch: 2.8, plate: 29 },
    finished: [0], imageId: "", area: [0, 0, 1, 1], options: {}, sample: false, time: 1, format: "tovel-sheet",
  };
  if (brand.startsWith("自定")) sheet.kit = [["K1", "#abcdef"], ["K2", "#000000"], ["K3", "#FFFFFF"]];
  const changes = Math.floor(rnd() * 4);
  for (let i = 0; i < changes; i++) {
    const key = pick(keys);
    if (rnd() < 0.15) delete sheet[key];
    else Object.defineProperty(sheet, key, { value: oddValue(rnd), enumerable: true, writable: true, configurable: true });
  }
  let text = JSON.stringify(sheet);
  // Now and then the text itself is damaged: cut short, or a character changed.
  const damage = rnd();
  if (damage < 0.05) text = text.slice(0, Math.floor(rnd() * text.length));
  else if (damage < 0.1) {
    const at = Math.floor(rnd() * text.length);
    text = text.slice(0, at) + pick(['"', "{", "]", ",", "9", "-", "\\u"]) + text.slice(at + 1);
  }
  return text;
}

const codePoints = (s) => Array.from(s);

test("random and mutated sheet files open a sound work or give the notice, and never leave half a kit", () => {
  const rnd = random(20240601);
  const seen = { opened: 0, refused: 0, stopped: 0, kept: 0 };
  for (let round = 0; round < 4000; round++) {
    const text = sheetText(rnd);
    const full = rnd() < 0.1;
    const before = { "自定 Here": [["H1", "#00FF00"]], "自定 Skipped": "not a kit", "__proto__": { polluted: true } };
    let storedNow = JSON.parse(JSON.stringify(before));
    const kits = { read: () => JSON.parse(JSON.stringify(storedNow)), write: (v) => (full ? false : ((storedNow = JSON.parse(JSON.stringify(v))), true)) };
    const tables = tablesNow();
    const tableKeys = Object.keys(tables);
    const calls = [];
    let outcome;
    assert.doesNotThrow(() => {
      outcome = readSheet(text, { tables, kits, makeId: () => "fresh", open: (w) => calls.push(["open", w]), refuse: (t) => calls.push(["refuse", t]) });
    }, text);
    seen[outcome]++;
    const why = `${outcome} ${text}`;

    // The stored kits are as before, or as before with exactly the carried kit added under the file's key.
    const added = Object.keys(storedNow).filter((k) => !Object.hasOwn(before, k));
    assert.deepEqual(Object.keys(storedNow).slice(0, Object.keys(before).length), Object.keys(before), why);
    for (const k of Object.keys(before)) assert.deepEqual(storedNow[k], before[k], why);
    assert.ok(added.length <= 1, why);
    const parsed = (() => { try { return JSON.parse(text); } catch { return null; } })();
    if (added.length) {
      seen.kept++;
      assert.equal(added[0], parsed.brand, why);
      assert.deepEqual(storedNow[added[0]], parsed.kit, why);
      assert.deepEqual(tables[added[0]], parsed.kit, why);
    }
    // The tables gain exactly what was stored.
    assert.deepEqual(Object.keys(tables), [...tableKeys, ...added], why);

    if (outcome === "stopped") {
      assert.ok(full, why);
      assert.deepEqual(calls, [], why);
      assert.deepEqual(added, [], why);
    } else if (outcome === "refused") {
      assert.deepEqual(calls, [["refuse", notSheet]], why);
    } else {
      assert.equal(outcome, "opened", why);
      assert.equal(calls.length, 1, why);
      const [what, work] = calls[0];
      assert.equal(what, "open", why);
      assert.deepEqual(Object.keys(work).sort(), workKeys, why);
      assert.equal(Object.getPrototypeOf(work), Object.prototype, why);
      assert.ok(valid(work, tables), why);
      assert.ok([0, 1, 2, 3].includes(work.craft), why);
      assert.ok(stages.includes(work.stage), why);
      assert.equal(work.edited, true, why);
      assert.equal(work.id, "fresh", why);
      assert.ok(typeof work.name === "string" && work.name.length > 0 && codePoints(work.name).length <= 40, why);
      if (typeof parsed.name === "string" && parsed.name) assert.ok(parsed.name.startsWith(work.name), why);
      const { diameter, pitch, plate } = work.spec;
      assert.deepEqual(Object.keys(work.spec), ["diameter", "pitch", "plate"], why);
      assert.ok(diameter >= 1 && diameter <= 10 && pitch >= 1 && pitch <= 12 && Number.isInteger(plate) && plate >= 10 && plate <= 160, why);
      for (const [k, v] of Object.entries(work.zoneDone)) assert.ok(/^\d+,\d+:\d+$/.test(k) && v === true, why);
      assert.ok(Array.isArray(work.finished) && work.finished.every(Number.isInteger), why);
      // And the page can open what the reader gives.
      assert.doesNotThrow(() => openFields(work, () => "id"), why);
    }
    assert.equal({}.polluted, undefined, "no object's prototype was touched");
  }
  // Every road was taken many times.
  for (const [road, n] of Object.entries(seen)) assert.ok(n >= 20, `${road}: ${n}`);
});
