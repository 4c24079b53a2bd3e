// The user's stock of one palette family and what a work needs to buy against it: the stored record
// read with its defaults and limits, the shortage rows, and the texts of the buy list, the price line
// and the shopping list. Pure: palettes are lists of [code, hex], counts are [index, cells] pairs.
import { budget, stockBrand } from "../studio/index.js";

export const stockLimit = 9999999;
export const packLimit = 100000;
export const priceLimit = 100000;

/** The local-storage key of a palette key's stock: both MARD 221 tables share one family. */
export function stockKey(brand) {
  return "tovel-stock:" + stockBrand(brand);
}

/** The record of a family that has none stored: nothing owned, packs of 100, no price. */
export function emptyStock() {
  return { stock: {}, pack: 100, price: 0 };
}

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const wholeIn = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;

/** True for a count of beads owned the record may hold: a whole number from 0 to 9 999 999. */
export const countFits = (n) => wholeIn(n, 0, stockLimit);

/**
 * A stored stock record as the page uses it. Each field is read on its own: a pack size that is not a
 * whole number from 1 to 100 000 reads as 100, a price outside 0 to 100 000 as 0, and a count that is not
 * a whole number from 0 to 9 999 999 (negative, text, missing) as not owned. Records of older versions
 * (no `pack`, odd counts) thus never give a pack count that is not a number, and whatever the page
 * writes back from here is clean.
 */
export function readStock(raw) {
  const out = emptyStock();
  if (!isObject(raw)) return out;
  if (isObject(raw.stock)) {
    for (const [code, n] of Object.entries(raw.stock)) if (countFits(n)) out.stock[code] = n;
  }
  if (wholeIn(raw.pack, 1, packLimit)) out.pack = raw.pack;
  if (typeof raw.price === "number" && Number.isFinite(raw.price) && raw.price >= 0 && raw.price <= priceLimit) out.price = raw.price;
  return out;
}

/** The record with one code's count replaced. */
export function withCount(record, code, n) {
  return { ...record, stock: { ...record.stock, [code]: n } };
}

/** What a work needs to buy: the budget rows and their price, with the record's pack size and price. */
export function shortage(counts, pal, record) {
  const { rows, buy } = budget(counts, pal, record.stock, record.pack, record.price);
  return { rows, buy, pack: record.pack, price: record.price };
}

/** The rows of colours that are short. */
export const shortRows = (s) => s.rows.filter((r) => r.need > 0);

/** The first word of a palette key, shown before each code of the buy list ("MARD", "自定", ...). */
export function brandWord(brand) {
  const at = brand.indexOf(" ");
  return at < 0 ? brand : brand.slice(0, at);
}

/** The price line: "大约 ¥" and the price with two decimals, or "" when nothing is to be paid. */
export function priceLine(buy) {
  return buy > 0 ? `大约 ¥${buy.toFixed(2)}` : "";
}

/** The page's heading after the shortage. */
export function prepHeading(rows, short, material) {
  if (rows === 0) return "先画点什么吧";
  if (short > 0) return `还差 ${short} 种颜色`;
  return `${material}都齐了`;
}

/** The start button's label. */
export function startLabel(short, material) {
  return short > 0 ? "先不买，直接开拼" : `${material}齐了，开拼`;
}

/**
 * The shopping list copied for a shop: a header line, then one line per short colour; lines joined by a
 * single line feed, none at the end. Parentheses and comma are the full-width forms.
 */
export function listText({ name, brand, pal, s, material, measure }) {
  const lines = [`${name} 要买的${material}（${stockBrand(brand)}，每包 ${s.pack} ${measure}）`];
  for (const r of shortRows(s)) lines.push(`${pal[r.id][0]}  ${r.packs} 包（差 ${r.need} ${measure}）`);
  return lines.join("\n");
}
