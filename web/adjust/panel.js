// The adjust panel: the only reader and writer of its controls. Options in and out of them, captions and
// states, the figures at its head, the scheduled re-conversion, the sections, the bare panel and the
// comparison of picture and pattern.
import { $, all, S, press, level, isNarrow, measure, hooks, measureWord, materialWord } from "../work/frame.js";
import { useCrop } from "../work/changes.js";
import { boardCount } from "../edit/history.js";
import { validCap, validWidth } from "../convert/request.js";
import { controls, switches, sliders, withDefaults, panelStates, sizeCaption, pickLevel, resetOptions } from "./options.js";

let bare = null;
let thumbAddress = null;

/** The fourteen option values as the controls show them. */
export function optionValues() {
  const out = {};
  for (const k of controls) out[k] = switches.has(k) ? $(k).checked : $(k).value;
  return out;
}

/** Sets the fourteen controls; missing or null values take the page's defaults. */
export function useOptions(options) {
  const o = withDefaults(options || {});
  for (const k of controls) {
    if (switches.has(k)) $(k).checked = !!o[k];
    else $(k).value = o[k];
  }
}

/** The settings of the panel at this moment. */
export function settings() {
  return { options: optionValues(), area: S.area, size: $("size").value };
}

/** The palette key and the craft selected in the panel. */
export function selection() {
  return { brand: $("palette").value, craft: Number($("craft").value) };
}

/** Puts an undo frame's options, craft, palette key and width text into the panel. */
export function useSettings({ options, craft, brand, size }) {
  useOptions(options);
  hooks.setMode(craft);
  $("palette").value = brand;
  useSize(size);
}

/** Sets the width field's text. */
export function useSize(text) {
  $("size").value = text;
}

/**
 * True when the colour cap and the width allow a conversion. The first invalid field, the cap before the
 * width, shows its validity message; an empty width answers false without one.
 */
export function fieldsReady() {
  const cap = $("maxColors");
  const size = $("size");
  if (!validCap(cap.value) || !cap.checkValidity()) {
    cap.reportValidity();
    return false;
  }
  if (size.value.trim() === "") return false;
  if (!validWidth(size.value) || !size.checkValidity()) {
    size.reportValidity();
    return false;
  }
  return true;
}

/** Cancels the scheduled re-conversion. */
export function cancelPending() {
  clearTimeout(S.pending);
  S.pending = null;
}

/** Brings captions, pressed and disabled states up to date, then schedules `hooks.generate()` after `wait` ms. */
export function live(wait = 0) {
  labels();
  cancelPending();
  S.pending = setTimeout(() => hooks.generate(false), wait);
}

/** Captions, pressed and disabled states of the panel. */
export function labels() {
  const o = optionValues();
  const st = panelStates(o, $("size").value);
  $("strength").disabled = st.strengthOff;
  $("dither").disabled = st.ditherOff;
  $("strengthValue").textContent = st.strengthLabel;
  for (const k of ["bright", "contrast", "ratio", "tolerance"]) $(`${k}Value`).textContent = $(k).value;
  $("toleranceRow").hidden = !st.toleranceShown;
  all("#density [data-size]").forEach((b, i) => press(b, st.sizePressed[i]));
  all("#looks [data-look]").forEach((b, i) => press(b, st.lookPressed[i]));
  all("#levels [data-level]").forEach((b, i) => press(b, st.levelPressed[i]));
  for (const k of sliders) level($(k));
  sizeCaptions();
}

/** The size cards' captions: the finished size the grid on screen would have at each card's width. */
export function sizeCaptions() {
  if (!S.cells) return;
  // Read from the cells: an undo or redo calls this before the recount.
  const hasBead = S.cells.some((v) => v >= 0);
  const size = hasBead ? measure(S.cells, S.w, S.spec.diameter, S.spec.pitch) : [0, 0];
  all("#density [data-size]").forEach((b) => {
    const S2 = Number(b.dataset.size);
    b.querySelector(".cap").textContent = sizeCaption(S2, {
      craft: S.craft,
      hasBead,
      size,
      w: S.w,
      diameter: S.spec.diameter,
      pitch: S.spec.pitch,
    });
  });
}

/** The size note beside the width field: the grid's width and height. */
export function showSize() {
  const dims = $("dims");
  if (dims) dims.textContent = `${S.w} × ${S.h} 格`;
}

/** The figures at the panel's head: beads with the craft's words, colours and boards. */
export function showFigures(beads) {
  const fig = (id, text) => {
    const el = $(id);
    if (el) el.textContent = text;
  };
  fig("statUnit", measureWord(S.craft) + materialWord(S.craft));
  fig("statBeads", String(beads));
  fig("statColors", String(S.counts.length));
  fig("statBoards", String(boardCount(S.w, S.h, S.spec.plate)));
}

/** Selects the panel section id ("size", "style", "color" or "more"). */
export function sections(id) {
  $("adjust").dataset.section = id;
  for (const b of all("#tabs [data-section]")) press(b, b.dataset.section === id);
  const scroller = $("adjustScroll");
  if (scroller) scroller.scrollTop = 0;
}

/** Folds or unfolds the fine-tuning group for the layout and the bare state. */
export function foldMore() {
  $("more").open = isNarrow() || !S.source;
}

/** Adapts the panel to the presence or absence of a source picture, redraws its captions and the picture. */
export function adaptToSource() {
  const has = !!S.source;
  if (bare !== null && bare === has) foldMore();
  bare = !has;
  $("bareText").hidden = has;
  $("adjust").classList.toggle("bare", !has);
  $("work").classList.toggle("bare", !has);
  $("pictureRow").hidden = !S.src;
  if (S.page === "adjust") $("tip").textContent = has ? "左边原图，右边图纸，拖动中线对比" : "";
  labels();
  drawRaw();
}

/**
 * Shows a picture file (or blob) as the picture row's thumbnail through an object address; the previous
 * address is released. Nothing (null) empties the thumbnail.
 */
export function useThumb(file) {
  const img = $("thumb");
  if (thumbAddress) URL.revokeObjectURL(thumbAddress);
  thumbAddress = file ? URL.createObjectURL(file) : null;
  if (thumbAddress) img.src = thumbAddress;
  else img.removeAttribute("src");
}

/** Draws the crop of the source picture for the comparison. */
export function drawRaw() {
  if (S.page !== "adjust" || !S.source) return;
  const pic = S.source;
  const pw = pic.naturalWidth || pic.width;
  const ph = pic.naturalHeight || pic.height;
  const [ax, ay, aw, ah] = S.area;
  const sw = aw * pw;
  const sh = ah * ph;
  const k = S.src ? Math.min(1, 1400 / Math.max(sw, sh)) : 24;
  const c = $("raw");
  c.width = Math.max(1, Math.floor(sw * k));
  c.height = Math.max(1, Math.floor(sh * k));
  const g = c.getContext("2d");
  g.imageSmoothingEnabled = !!S.src;
  if (S.src) g.imageSmoothingQuality = "high";
  g.clearRect(0, 0, c.width, c.height);
  g.drawImage(pic, ax * pw, ay * ph, sw, sh, 0, 0, c.width, c.height);
}

function split() {
  $("work").style.setProperty("--split", `${$("split").value}%`);
}

/** Wires the panel's controls. */
export function initPanel() {
  const committed = ["method", "protect", "profile", "dither", "remove", "clean"];
  for (const k of committed) $(k).addEventListener("change", () => live());
  for (const k of ["maxColors", "size"]) $(k).addEventListener("change", () => live());
  $("limit").addEventListener("change", () => live());
  for (const k of sliders) $(k).addEventListener("input", () => live(140));
  for (const b of all("#density [data-size]"))
    b.addEventListener("click", () => {
      $("size").value = b.dataset.size;
      live();
    });
  for (const b of all("#looks [data-look]"))
    b.addEventListener("click", () => {
      $("method").value = b.dataset.look;
      live();
    });
  for (const b of all("#levels [data-level]"))
    b.addEventListener("click", () => {
      const o = pickLevel(optionValues(), b.dataset.level);
      $("difficulty").value = o.difficulty;
      $("maxColors").value = o.maxColors;
      $("method").value = o.method;
      live();
    });
  $("reset").addEventListener("click", () => {
    useOptions(resetOptions(optionValues()));
    useCrop([0, 0, 1, 1]);
    drawRaw();
    live();
  });
  for (const b of all("#tabs [data-section]")) b.addEventListener("click", () => sections(b.dataset.section));
  const sl = $("split");
  sl.addEventListener("input", split);
  // Only the thumb takes presses; they never reach the board.
  sl.addEventListener("pointerdown", (e) => e.stopPropagation());
  sections("size");
  split();
}
