// A QR code as a grid of two palette colours, with four light cells of quiet zone on every side, and
// the dialog's information line.

/** Light cells around the code on each side. */
export const quiet = 4;

/** The Oklab lightness by which the light colour must exceed the dark one. */
export const minContrast = 0.55;

export const lowContrastText = "套装对比度不足，请换用含黑白的色卡";
export const tooLongText = "内容过长，请缩短文字";

/**
 * The grid of a text: error correction M, byte mode over the text's UTF-8 bytes (the generator's UTF-8
 * add-on), the smallest version that holds it. Answers {n, cells} (n × n palette indices, row-major),
 * or null when the text does not fit even the largest version. `qrcode` is the generator.
 */
export function qrGrid(text, qrcode, dark, light) {
  let code;
  try {
    code = qrcode(0, "M");
    code.addData(text, "Byte");
    code.make();
  } catch {
    // The generator throws plain strings ("code length overflow ...").
    return null;
  }
  const modules = code.getModuleCount();
  const n = modules + 2 * quiet;
  const cells = new Array(n * n).fill(light);
  for (let y = 0; y < modules; y++)
    for (let x = 0; x < modules; x++) if (code.isDark(y, x)) cells[(y + quiet) * n + x + quiet] = dark;
  return { n, cells };
}

/**
 * What the dialog shows for a text: {info, grid}, grid null while the code cannot be made. `dark` and
 * `light` are the palette's swatches nearest black and white: {index, code, lightness}.
 */
export function qrPreview(text, qrcode, dark, light) {
  const t = String(text).trim();
  if (!t) return { info: "", grid: null };
  if (light.lightness - dark.lightness < minContrast) return { info: lowContrastText, grid: null };
  const grid = qrGrid(t, qrcode, dark.index, light.index);
  if (!grid) return { info: tooLongText, grid: null };
  return { info: `${grid.n} × ${grid.n} 格 · ${dark.code} / ${light.code}`, grid };
}
