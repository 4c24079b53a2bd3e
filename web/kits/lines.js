// The kit dialog's texts: taking codes out of a table into the colour lines, and reading the colour
// lines into a kit. Pure.
import { codeForm, kitLimit } from "./rules.js";

export const notInTable = "请检查色号是否属于当前色卡";
export const badLines = "请使用唯一色号与六位 HEX，最多 291 色";

const upperHex = /^#[0-9A-F]{6}$/;

/** The codes typed in the codes field: upper-cased, split at whitespace, ",", "，" or "、". None for an empty field. */
export function typedCodes(text) {
  const trimmed = String(text).trim().toUpperCase();
  return trimmed === "" ? [] : trimmed.split(/[\s,，、]+/u);
}

/**
 * The colour lines of the base table's swatches named in the codes field (every swatch when it is
 * empty), in the table's order: {lines}, or {refused} with the notice when nothing was taken or a typed
 * code is not in the table.
 */
export function extract(codesText, base) {
  const codes = typedCodes(codesText);
  const wanted = new Set(codes);
  const taken = codes.length === 0 ? base : base.filter(([code]) => wanted.has(String(code).toUpperCase()));
  if (taken.length === 0 || (codes.length > 0 && taken.length !== wanted.size)) return { refused: notInTable };
  return { lines: taken.map(([code, hex]) => `${code} ${hex}`).join("\n") };
}

/**
 * The kit in the colour lines, upper-cased: {list} of [code, hex] in line order, or {refused} with the
 * notice when there are more than 291 lines, a code twice, or a line that is not one code and one colour
 * "#" and six hexadecimal digits. Lines are split at runs of line feeds, fields at whitespace, "," or "，".
 */
export function parseLines(text) {
  const lines = String(text).toUpperCase().trim().split(/\n+/);
  if (lines.length > kitLimit) return { refused: badLines };
  const list = [];
  const seen = new Set();
  for (const line of lines) {
    const fields = line.trim().split(/[\s,，]+/u);
    if (fields.length !== 2) return { refused: badLines };
    const [code, hex] = fields;
    if (!codeForm.test(code) || !upperHex.test(hex) || seen.has(code)) return { refused: badLines };
    seen.add(code);
    list.push([code, hex]);
  }
  return { list };
}
