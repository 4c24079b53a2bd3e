// Board view arithmetic: margins, the shown area, fitting, zoom and pan. No DOM here; the page passes the
// numbers it measured and applies the answers.

export const zoomMin = 0.45;
export const zoomMax = 65;
// 96 view pixels to the inch: 30 mm at that density.
export const defaultCalibration = 113.4;
export const calibrationMin = 45;
export const calibrationMax = 360;

/** Margins [top, right, bottom, left] kept free around the board, by page and layout. */
export function insets(page, narrow, short, { hasGrid = false, w = 0, h = 0, plate = 52 } = {}) {
  if (page === "retouch") {
    if (narrow) return [68, 10, 62, 10];
    if (short) return [60, 16, 10, 88];
    return [84, 28, 28, 108];
  }
  if (page === "make") {
    // Room at the top for the floating board map when the picture spans more than one board.
    if (narrow) return [hasGrid && Math.max(w, h) > plate ? 116 : 12, 12, 84, 12];
    if (short) return [10, 10, 10, 10];
    return [28, 28, 68, 28];
  }
  if (narrow) return [14, 16, 64, 16];
  if (short) return [10, 10, 56, 10];
  return [28, 28, 84, 28];
}

/** The shown area: the whole grid, or on the make page the board being assembled. */
export function shownArea(page, w, h, plate, at) {
  if (page !== "make") return { gw: w, gh: h, bx: 0, by: 0 };
  const across = Math.ceil(w / plate);
  const bx = (at % across) * plate;
  const by = Math.floor(at / across) * plate;
  return { gw: Math.min(plate, w - bx), gh: Math.min(plate, h - by), bx, by };
}

/**
 * Where the plane goes. `view` is the viewport size, `margins` the insets; answers the cell size, the
 * clamped pan and the plane's rectangle relative to the viewport.
 */
export function layout({ viewW, viewH, margins, gw, gh, zoom, real, pitch, calibration, panX, panY }) {
  const [top, right, bottom, left] = margins;
  const cw = viewW - left - right;
  const ch = viewH - top - bottom;
  const fit = Math.max(0.1, Math.min(cw / gw, ch / gh));
  const unit = real ? (pitch * calibration) / 30 : fit * zoom;
  const limitX = (gw * unit) / 2;
  const limitY = (gh * unit) / 2;
  const px = Math.min(limitX, Math.max(-limitX, panX));
  const py = Math.min(limitY, Math.max(-limitY, panY));
  const width = gw * unit;
  const height = gh * unit;
  return {
    unit,
    panX: px,
    panY: py,
    width,
    height,
    left: left + (cw - width) / 2 + px,
    top: top + (ch - height) / 2 + py,
  };
}

/** The zoom label's text. */
export function zoomLabel(real, zoom) {
  if (real) return "实寸";
  if (zoom === 1) return "适合窗口";
  return `${Math.round(zoom * 100)}%`;
}

/** One zoom step: the new zoom and the pan scaled with it, so the centre of the free area stays put. */
export function zoomed(zoom, f, panX, panY) {
  const next = Math.min(zoomMax, Math.max(zoomMin, zoom * f));
  const k = next / zoom;
  return { zoom: next, panX: panX * k, panY: panY * k };
}

/** Backing-store pixels per cell for the whole grid: at most 54, and at most 3800 a side. */
export function gridPixels(w, h) {
  return Math.min(54, Math.floor(3800 / Math.max(w, h)));
}

/** Backing-store pixels per cell for one board: at most 48, and at most 2600 a side. */
export function boardPixels(gw, gh) {
  return Math.min(48, Math.floor(2600 / Math.max(gw, gh)));
}

/** True for colours dark enough to carry white text. */
export function dark(hex) {
  const v = parseInt(String(hex).slice(1, 7), 16);
  const r = (v >> 16) & 255;
  const g = (v >> 8) & 255;
  const b = v & 255;
  return 0.3 * r + 0.6 * g + 0.1 * b < 138;
}

/**
 * The stored screen calibration (view pixels per 30 mm), or null when the stored text is absent, not a
 * number, not finite or outside the range the calibration slider can give.
 */
export function readCalibration(raw) {
  if (raw == null) return null;
  let v;
  try {
    v = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof v !== "number" || !Number.isFinite(v)) return null;
  if (v < calibrationMin || v > calibrationMax) return null;
  return v;
}

/** The calibration slider's upper end for a window of the given inner width. */
export function calibrationTop(innerWidth) {
  return Math.max(200, Math.min(360, innerWidth - 90));
}

/** Sprite scale of a bead: its true diameter between pegs in real size, else 0.95 of the cell. */
export function beadRatio(real, diameter, pitch) {
  return real ? diameter / pitch : 0.95;
}
