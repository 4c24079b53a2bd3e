// The board plan as the preparation and assembly pages show it: the board count text, the map's
// geometry and its hit-test, the size lines, and the board and bead dialog's rules. Pure.

/** Boards across and down of a w × h grid on plate × plate pegboards. */
export function boardGrid(w, h, plate) {
  return { across: Math.ceil(w / plate), down: Math.ceil(h / plate) };
}

/** "<n> 块 <plate> 格板". */
export function boardName(w, h, plate) {
  const { across, down } = boardGrid(w, h, plate);
  return `${across * down} 块 ${plate} 格板`;
}

/**
 * The map's measures: s map pixels per cell (the long side gets 360 pixels), the canvas size, and the
 * badge font size; badges are drawn only from 11 pixels up, and below that the board lines are thin.
 */
export function mapLayout(w, h, plate) {
  const s = 360 / Math.max(w, h);
  const font = Math.min(26, 0.42 * plate * s);
  return { s, width: Math.round(w * s), height: Math.round(h * s), font, badges: font >= 11 };
}

/**
 * The board under a press at (px, py) on a map shown W × H pixels large, or −1 outside the boards.
 * A press on the right or bottom edge of a grid whose size is a multiple of the plate would give the
 * column or row after the last one, which is the next row's board: it is held to the last one.
 */
export function mapHit(px, py, W, H, w, h, plate, boards) {
  if (!(W > 0 && H > 0) || px < 0 || py < 0 || px > W || py > H) return -1;
  const { across, down } = boardGrid(w, h, plate);
  const col = Math.min(across - 1, Math.floor(((px / W) * w) / plate));
  const row = Math.min(down - 1, Math.floor(((py / H) * h) / plate));
  const i = row * across + col;
  return i >= 0 && i < boards ? i : -1;
}

/** The finished-size line "成品 <x> × <y> cm" with one decimal each. */
export function sizeLine([x, y]) {
  return `成品 ${x.toFixed(1)} × ${y.toFixed(1)} cm`;
}

/** The bead line "豆子直径 <diameter> mm". */
export function beadLine(diameter) {
  return `豆子直径 ${diameter} mm`;
}

/** The two bead presets of the board and bead dialog. */
export const presets = [
  { label: "迷你豆 2.6 mm", diameter: 2.6, pitch: 2.8, plate: 52 },
  { label: "标准豆 5 mm", diameter: 5, pitch: 5, plate: 29 },
];

/** The plate buttons of the dialog. */
export const plates = [29, 50, 52];

/** A preset is pressed while the diameter and pitch fields hold exactly its two values. */
export function presetOn(preset, diameterText, pitchText) {
  return Number(diameterText) === preset.diameter && Number(pitchText) === preset.pitch && diameterText !== "" && pitchText !== "";
}

/** A plate button is pressed while the plate field's text is its number. */
export function plateOn(plate, plateText) {
  return plateText === String(plate);
}
