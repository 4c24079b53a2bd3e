// Lettering: how wide the work of a text starts, and the dialog's hint.

/**
 * The width in cells for a text: 6, plus 18 for each wide character (its first code unit above 255,
 * as in Chinese) and 11 for any other; then 29 to 500. Characters are code points, so a character
 * outside the basic plane counts once.
 */
export function letterWidth(text) {
  let width = 6;
  for (const ch of text) width += ch.charCodeAt(0) > 255 ? 18 : 11;
  return Math.min(500, Math.max(29, width));
}

/** The hint under the preview; empty without text. */
export function letterHint(text) {
  return text ? `会按每个字约 18 格来做，宽 ${letterWidth(text)} 格，之后还能改大小。` : "";
}
