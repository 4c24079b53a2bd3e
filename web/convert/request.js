// Building a conversion request from the source picture and the panel's options: the target size and
// allowed colours, the 3 × 3 vote, the pull toward the area means, stroke sampling and the request's
// fields. The picture arrives through drawing callbacks, so everything here runs without a document.

/** The automatic colour cap of each level. */
export const caps = { easy: 10, "": 20, detail: 36 };

export const noColourText = "没有匹配的色号，请检查「只用这些色号」";
export const tooTallText = "图片太高了，请减小宽度或裁剪";

// A pixel or cell is opaque when its alpha is at least this, as in the engine.
const opaqueAlpha = 110;

/**
 * Allowed palette indices, ascending, for the "只用这些色号" text: codes separated by whitespace, commas
 * (also full-width) or ideographic commas, compared in upper case. An empty filter allows everything.
 */
export function codeFilter(limit, palette) {
  const pieces = String(limit || "")
    .trim()
    .toUpperCase()
    .split(/[\s,，、]+/)
    .filter((p) => p !== "");
  // A filter that only holds separators (or none at all) keeps every colour; one that starts with a
  // separator, like ",A1", means the codes after it.
  if (!pieces.length) return palette.map((_, i) => i);
  const want = new Set(pieces);
  const allow = [];
  for (let i = 0; i < palette.length; i++) if (want.has(String(palette[i][0]).toUpperCase())) allow.push(i);
  return allow;
}

/** Grid height for width W over the crop, times the stitch ratio for crochet; halves round up. */
export function targetHeight(W, area, picW, picH, craft, ratio) {
  const cw = area[2] * picW;
  const ch = area[3] * picH;
  const r = craft === 2 ? Number(ratio) : 1;
  return Math.max(1, Math.floor(((W * ch) / cw) * r + 0.5));
}

// A number field may hold any spelling of a whole number ("52", "52.0", "5.2e1"); the platform's own
// check accepts them all, so refusing one here would refuse without a message.
function wholeIn(text, lo, hi) {
  const s = String(text).trim();
  if (!/^-?(\d+(\.\d*)?|\.\d+)(e[+-]?\d+)?$/i.test(s)) return false;
  const n = Number(s);
  return Number.isInteger(n) && n >= lo && n <= hi;
}

/** True for a width text the conversion accepts: a whole number from 12 to 500. */
export function validWidth(text) {
  return wholeIn(text, 12, 500);
}

/** True for a colour-cap text the conversion accepts: empty, or a whole number from 1 to 291. */
export function validCap(text) {
  return String(text).trim() === "" || wholeIn(text, 1, 291);
}

/**
 * The target of a conversion: {W, H, palette, allow}, with `refused` holding the toast text when it must
 * not run (no colour allowed, or the height would exceed 500).
 */
export function planTarget({ palette, limit, width, area, picW, picH, craft, ratio }) {
  const allow = codeFilter(limit, palette);
  const W = Number(width);
  const H = targetHeight(W, area, picW, picH, craft, ratio);
  const refused = !allow.length ? noColourText : H > 500 ? tooTallText : null;
  return { W, H, palette, allow, refused };
}

// A store into a Uint8ClampedArray is exactly the engine's clamped byte store (nearest whole number,
// an exact half to the even one, clamped to 0–255, NaN to 0), so the page keeps no rounding of its own.
const byteCell = new Uint8ClampedArray(1);

/** A clamped byte store, the same as the engine's. */
export function toByte(v) {
  byteCell[0] = v;
  return byteCell[0];
}

/**
 * The 3 × 3 vote: one RGBA value per cell from a picture drawn at 3W × 3H. Sub-pixels are binned by the
 * top four bits of each channel (transparent ones share a bin); the cell takes the exact bytes of the
 * sub-pixel that last raised the winning bin to a new best, so a colour that occurs in the picture is
 * kept instead of an average across ink boundaries. With `protect` the centre counts three.
 */
export function vote(sub, W, H, protect) {
  const out = new Uint8ClampedArray(W * H * 4);
  const tally = new Int32Array(4097);
  const touched = new Int32Array(9);
  const fw = W * 3;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      let best = 0;
      let pick = 0;
      let k = 0;
      for (let r = 0; r < 3; r++) {
        for (let c = 0; c < 3; c++) {
          const p = ((3 * y + r) * fw + 3 * x + c) * 4;
          const bin = sub[p + 3] < opaqueAlpha ? 4096 : ((sub[p] >> 4) << 8) | ((sub[p + 1] >> 4) << 4) | (sub[p + 2] >> 4);
          tally[bin] += protect && r === 1 && c === 1 ? 3 : 1;
          touched[k++] = bin;
          if (tally[bin] > best) {
            best = tally[bin];
            pick = p;
          }
        }
      }
      for (let j = 0; j < 9; j++) tally[touched[j]] = 0;
      const o = (y * W + x) * 4;
      out[o] = sub[pick];
      out[o + 1] = sub[pick + 1];
      out[o + 2] = sub[pick + 2];
      out[o + 3] = sub[pick + 3];
    }
  }
  return out;
}

/** Pulls each opaque voted cell toward its opaque area mean, in place; alpha stays the voted one. */
export function pull(voted, means, protect, anime) {
  const b = protect ? (anime ? 0.72 : 0.58) : 0.25;
  for (let o = 0; o < voted.length; o += 4) {
    if (voted[o + 3] < opaqueAlpha || means[o + 3] < opaqueAlpha) continue;
    for (let c = 0; c < 3; c++) voted[o + c] = toByte(means[o + c] + b * (voted[o + c] - means[o + c]));
  }
}

/** The key of the area-mean cache. */
export function meansKey(W, H, area, fine) {
  return [W, H, ...area, fine].join(",");
}

/**
 * Builds one conversion request.
 * - `method`: one of the panel's five methods; `pick`: a level that replaces the panel's and its cap.
 * - `options`: the panel's option values; `file`: the source is a picture file (not the sample).
 * - `drawNearest(width, height)`: the crop drawn over that many pixels, nearest pixel (RGBA bytes).
 * - `drawSmooth(width, height)`: the crop drawn with high-quality smoothing (RGBA bytes).
 * - `crop`: {area, width, height} of the source picture; `cache`: holds the one-entry `means`.
 * - `engine`: {areaGrid, sampleStrokes}.
 */
export function buildRequest({ W, H, palette, allow, method, pick, options, file, crop, cache, drawNearest, drawSmooth, engine }) {
  const anime = method === "anime";
  const level = method === "raw" ? "" : pick !== undefined ? pick : options.difficulty || "";
  const sent = anime ? "cartoon" : method;
  const custom = pick === undefined ? Number(options.maxColors) || 0 : 0;
  const maxColors = custom !== 0 ? custom : sent === "raw" ? 0 : caps[level];
  const f = file && (sent === "cartoon" || sent === "strong") ? 3 : 1;
  const protect = !!options.protect;

  let means = null;
  let strokes;
  if (file && (sent === "photo" || sent === "cartoon")) {
    const fine = sent === "cartoon" && protect && level === "easy";
    const key = meansKey(W, H, crop.area, fine);
    if (!cache.means || cache.means.key !== key) {
      const sw = crop.area[2] * crop.width;
      const sh = crop.area[3] * crop.height;
      const s = Math.min(1, 2048 / Math.max(sw, sh));
      const pw = Math.max(1, Math.round(sw * s));
      const ph = Math.max(1, Math.round(sh * s));
      const paths = fine ? new Uint8Array(W * H) : undefined;
      const data = engine.areaGrid(drawSmooth(pw, ph), pw, ph, W, H, paths);
      cache.means = { key, data, paths };
    }
    means = cache.means.data;
    if (cache.means.paths) strokes = new Uint8Array(cache.means.paths);
  }

  // For a photo the area means replace the drawing altogether.
  let data = sent === "photo" && means ? Uint8ClampedArray.from(means) : drawNearest(W * f, H * f);
  if (f === 3) {
    const voted = vote(data, W, H, protect);
    if (means) pull(voted, means, protect, anime);
    if (strokes) {
      // Only the anime look keeps the darkened strokes; the others take the stroke map alone.
      engine.sampleStrokes(anime ? voted : Uint8ClampedArray.from(voted), means, strokes, W, H);
    }
    data = voted;
  }

  const request = { method: sent, anime };
  if (strokes) request.strokes = strokes;
  if (sent === "cartoon" && level === "easy" && means) request.coverage = means;
  Object.assign(request, {
    difficulty: level,
    protect,
    strength: Number(options.strength),
    maxColors,
    profile: method === "raw" ? "" : options.profile || "",
    tolerance: Number(options.tolerance),
    w: W,
    h: H,
    data,
    palette,
    allow,
    dither: anime || level === "easy" || method === "raw" ? "" : options.dither || "",
    contrast: Number(options.contrast),
    bright: Number(options.bright),
    remove: !!options.remove,
    clean: !!options.clean,
  });
  return request;
}
