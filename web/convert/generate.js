// Converting the open work's source picture: the target, building requests, the conversion run with job
// control and its undo step, and the look and level previews.
import { $, all, S, toast, palettes, engine, touched, mini, opening } from "../work/frame.js";
import { optionValues, settings, labels } from "../adjust/panel.js";
import { frame, undo, choose, refresh } from "../edit/editor.js";
import { drawTray, updateInk } from "../tray/tray.js";
import { resetView } from "../board/board.js";
import { planTarget, buildRequest, validCap, validWidth } from "./request.js";
import { createRunner, createPreviews } from "./run.js";
import { looks, levels } from "../adjust/options.js";

const engineScript = "engine.js";
const spawn = () => new Worker(engineScript);

const runner = createRunner({
  spawn,
  convertHere: (r) => {
    const ready = engine().engineReady;
    return ready ? ready.then(() => engine().convert(r)) : engine().convert(r);
  },
});
const previews = createPreviews({ spawn });
const cache = { means: null };
// A fresh conversion (new picture, sample) stays owed until a conversion of that work is installed.
let freshOwed = false;

/** Forgets the area means (the source picture changed). */
export function dropMeans() {
  cache.means = null;
}

/** Advances the job counter without a conversion: a running answer turns stale. */
export function bumpJob() {
  S.job = runner.bump();
}

/**
 * A restore: cancels the scheduled re-conversion, ends the conversion worker, makes any answer stale and
 * forgets an owed fresh start.
 */
export function endConversion() {
  cancelPending();
  runner.end();
  // The restored work is not the new one that conversion was to start.
  freshOwed = false;
  bumpJob();
}

/** Cancels the scheduled re-conversion. */
export function cancelPending() {
  clearTimeout(S.pending);
  S.pending = null;
}

function picSize() {
  const p = S.source;
  return [p.naturalWidth || p.width, p.naturalHeight || p.height];
}

/** The target of the next conversion, or null when it must be refused. */
export function target() {
  const t = plan();
  return t && !t.refused ? t : null;
}

function plan() {
  if (!S.source) return null;
  const [picW, picH] = picSize();
  return planTarget({
    palette: palettes()[$("brand").value],
    limit: $("limit").value,
    width: $("size").value,
    area: S.area,
    picW,
    picH,
    craft: Number($("craft").value),
    ratio: $("ratio").value,
  });
}

function drawer(smooth) {
  return (width, height) => {
    const [pw, ph] = picSize();
    const [ax, ay, aw, ah] = S.area;
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    const g = c.getContext("2d", { willReadFrequently: true });
    g.imageSmoothingEnabled = smooth;
    if (smooth) g.imageSmoothingQuality = "high";
    g.drawImage(S.source, ax * pw, ay * ph, aw * pw, ah * ph, 0, 0, width, height);
    return g.getImageData(0, 0, width, height).data;
  };
}

/** Builds one conversion request from the source picture, the crop and the panel. */
export function convertInput(W, H, palette, allow, method, pick) {
  const [width, height] = picSize();
  return buildRequest({
    W,
    H,
    palette,
    allow,
    method,
    pick,
    options: optionValues(),
    file: !!S.src,
    crop: { area: S.area, width, height },
    cache,
    drawNearest: drawer(false),
    drawSmooth: drawer(true),
    engine: engine(),
  });
}

/** Converts the source picture with the panel's settings and installs the answer. */
export function generate(fresh = false) {
  cancelPending();
  if (!S.source) return;
  const cap = $("maxColors");
  const size = $("size");
  if (!validCap(cap.value) || !cap.checkValidity()) {
    cap.reportValidity();
    return;
  }
  if (size.value.trim() === "") return;
  if (!validWidth(size.value) || !size.checkValidity()) {
    size.reportValidity();
    return;
  }
  const t = plan();
  if (!t || t.refused) {
    if (t) toast(t.refused);
    return;
  }
  const brand = $("brand").value;
  const step = !fresh && (S.dirty || touched()) ? { ...frame(), ...pick(S.applied) } : null;
  const request = convertInput(t.W, t.H, t.palette, t.allow, $("method").value);
  const craft = Number($("craft").value);
  const made = settings();
  if (fresh) freshOwed = true;
  S.job = runner.start(request, (cells) => install({ cells, W: t.W, H: t.H, brand, craft, made, step, allow: t.allow }));
  // The runner may have installed at once (no workers); keep the counter in step either way.
  S.job = runner.current();
}

function pick(applied) {
  if (!applied) return {};
  return { options: applied.options, area: applied.area, size: applied.size };
}

function install({ cells, W, H, brand, craft, made, step, allow }) {
  const fresh = freshOwed;
  if (fresh) {
    S.undo.length = 0;
    S.redo.length = 0;
  }
  if (step && !fresh) {
    S.undo.push(step);
    S.redo.length = 0;
    toast("按新设置重做了，手改和进度没有带过来", "找回", () => undo());
  }
  S.zoneDone = {};
  S.finished = new Set();
  S.at = 0;
  S.hue = -1;
  const resized = W !== S.w || H !== S.h || !S.cells;
  Object.assign(S, { w: W, h: H, brand, pal: palettes()[brand], cells: Int16Array.from(cells), craft, applied: made, dirty: false });
  if (fresh) {
    freshOwed = false;
    S.name = S.src || "草莓兔兔";
    choose("Pencil");
  }
  if (resized || fresh) resetView();
  S.ink = 0;
  refresh();
  S.ink = S.counts.length ? S.counts[0][0] : allow[0];
  drawTray();
  updateInk();
  labels();
  if (S.page === "home" && !S.opened) opening();
  if (S.page === "adjust") scout();
}

/** Recomputes the previews of the look and level cards. */
export function scout() {
  previews.stop();
  for (const el of all("#levels .count")) el.textContent = "";
  if (S.page !== "adjust" || !S.source || !S.cells || S.w * S.h > 60000) return;
  // A width the conversion would refuse (empty while typing, say) has no previews either.
  if (!validWidth($("size").value)) return;
  const t = target();
  if (!t) return;
  const { W, H, palette, allow } = t;
  const method = $("method").value;
  const jobs = looks.map((look) => ({ kind: "look", key: look, request: convertInput(W, H, palette, allow, look) }));
  if (method !== "raw")
    for (const lv of levels) jobs.push({ kind: "level", key: lv, request: convertInput(W, H, palette, allow, method, lv) });
  const brand = $("brand").value;
  previews.run(
    jobs.map((j) => j.request),
    (i, cells) => {
      const j = jobs[i];
      if (j.kind === "look") {
        const n = Math.min(W, H, 44);
        const x0 = Math.floor((W - n) / 2);
        const y0 = Math.floor((H - n) / 3);
        const part = new Int16Array(n * n);
        for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) part[y * n + x] = cells[(y0 + y) * W + x0 + x];
        const canvas = $("looks").querySelector(`[data-look="${j.key}"] canvas`);
        mini(canvas, part, n, n, brand);
      } else {
        const set = new Set();
        for (const v of cells) if (v >= 0) set.add(v);
        $("levels").querySelector(`[data-level="${j.key}"] .count`).textContent = `${set.size} 色`;
      }
    },
  );
}
