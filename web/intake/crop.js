// The crop dialog's arithmetic: margins from a crop and back, the limit between opposite sliders, and
// where the picture and its kept part stand in the preview.

/** The preview's size in pixels. */
export const view = { width: 340, height: 230 };

/** Each side and the one across from it. */
export const across = { left: "right", right: "left", top: "bottom", bottom: "top" };

/** The four margins (fractions cut off each side) of a crop [left, top, width, height]. */
export function marginsOf([left, top, width, height]) {
  return { left, top, right: 1 - left - width, bottom: 1 - top - height };
}

/** The crop [left, top, width, height] the margins keep. */
export function areaOf({ left, top, right, bottom }) {
  return [left, top, 1 - left - right, 1 - top - bottom];
}

/** A margin in whole percent, as its slider shows it. */
export function percent(margin) {
  return Math.round(margin * 100);
}

/**
 * A slider of `side` moved to `value` (whole percent): the value is held to 95 minus the opposite
 * margin in whole percent, so that at least 5 % of the picture stays, and never below 0 (a stored crop
 * may keep less than 5 %). Answers the value the slider keeps and the margins with that side set; the
 * other margins keep their exact values.
 */
export function moveMargin(margins, side, value) {
  const kept = Math.max(0, Math.min(value, 95 - percent(margins[across[side]])));
  return { value: kept, margins: { ...margins, [side]: kept / 100 } };
}

/**
 * The whole picture fitted into the preview and centred (enlarged when smaller), and the kept
 * rectangle inside it: {x, y, width, height, keep: {x, y, width, height}} in preview pixels.
 */
export function cropLayout(pictureWidth, pictureHeight, margins) {
  const s = Math.min(view.width / pictureWidth, view.height / pictureHeight);
  const width = pictureWidth * s;
  const height = pictureHeight * s;
  const x = (view.width - width) / 2;
  const y = (view.height - height) / 2;
  const keep = {
    x: x + margins.left * width,
    y: y + margins.top * height,
    width: (1 - margins.left - margins.right) * width,
    height: (1 - margins.top - margins.bottom) * height,
  };
  return { x, y, width, height, keep };
}
