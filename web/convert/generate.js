// Converting the open work's source picture: the target, building requests, the conversion run with job
// control and its undo step, the installed answer, and the look and level previews.
import { $, all, S, toast, palettes, engine, opening } from "../work/frame.js";
import { install, frame, undo, touched } from "../work/changes.js";
import { optionValues, settings, selection, fieldsReady, cancelPending } from "../adjust/panel.js";
import { planTarget, buildRequest, validWidth } from "./request.js";
import { createRunner, createPreviews } from "./run.js";
import { looks, levels } from "../adjust/options.js";
import { mini } from "../board/paint.js";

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
// A fresh conversion (new picture, sample) stays owed (`S.owed`) until a conversion of that work is
// installed; when none can be made, `putBack` returns the open work to what it was before, if given.
let putBack = null;

function settle() {
  S.owed = false;
  putBack = null;
}

/** Forgets the area means (the source picture changed). */
export function dropMeans() {
  cache.means = null;
}

/** Advances the job counter without a conversion: a running answer turns stale. */
export function bumpJob() {
  runner.bump();
}

/**
 * A restore: cancels the scheduled re-conversion, ends the conversion worker, makes any answer stale and
 * forgets an owed fresh start.
 */
export function endConversion() {
  cancelPending();
  runner.end();
  // The restored work is not the new one that conversion was to start.
  settle();
  bumpJob();
}

/** A history step: the scheduled re-conversion is cancelled and a running one's answer turns stale. */
export function overtake() {
  cancelPending();
  bumpJob();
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
  const { options, size } = settings();
  const { brand, craft } = selection();
  return planTarget({ palette: palettes()[brand], limit: options.limit, width: size, area: S.area, picW, picH, craft, ratio: options.ratio });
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

/**
 * Converts the source picture with the panel's settings and installs the answer; answers whether the
 * conversion started. For a fresh start, `revert()` is called should no conversion of the new work
 * come in (the engine failed on both roads).
 */
export function generate(fresh = false, revert = null) {
  cancelPending();
  if (!S.source || !fieldsReady()) return false;
  const t = plan();
  if (!t || t.refused) {
    if (t) toast(t.refused);
    return false;
  }
  const { brand, craft } = selection();
  const step = !fresh && (S.dirty || touched()) ? { ...frame(), ...pick(S.applied) } : null;
  const request = convertInput(t.W, t.H, t.palette, t.allow, optionValues().method);
  const made = settings();
  if (fresh) {
    S.owed = true;
    putBack = revert;
  }
  runner.start(request, (cells) => land({ cells, W: t.W, H: t.H, brand, craft, made, step, allow: t.allow }), lost);
  return true;
}

// No conversion could be made. An owed fresh start will not come: the open work goes back to what it was.
function lost() {
  if (!S.owed) return;
  const revert = putBack;
  settle();
  if (revert) revert();
}

function pick(applied) {
  if (!applied) return {};
  return { options: applied.options, area: applied.area, size: applied.size };
}

// Installs a conversion's answer: a fresh one starts a new work, another keeps the work and its history.
function land({ cells, W, H, brand, craft, made, step, allow }) {
  const fresh = S.owed;
  settle();
  // The notice goes up before the grid goes in, so that a failed save during the refresh replaces it.
  if (step && !fresh) toast("按新设置重做了，手改和进度没有带过来", "找回", () => undo());
  const grid = { w: W, h: H, brand, cells, craft, dirty: false, zoneDone: {}, finished: new Set(), at: 0, hue: -1 };
  if (fresh) grid.name = S.src || "草莓兔兔";
  install(grid, { cause: "conversion", fresh, clear: fresh, step: fresh ? null : step, applied: made, emptyInk: allow[0] });
  if (S.page === "home" && !S.opened) opening();
  if (S.page === "adjust") scout();
}

/** Recomputes the previews of the look and level cards. */
export function scout() {
  previews.stop();
  for (const el of all("#levels .count")) el.textContent = "";
  if (S.page !== "adjust" || !S.source || !S.cells || S.w * S.h > 60000) return;
  // A width the conversion would refuse (empty while typing, say) has no previews either.
  if (!validWidth(settings().size)) return;
  const t = target();
  if (!t) return;
  const { W, H, palette, allow } = t;
  const method = optionValues().method;
  const jobs = looks.map((look) => ({ kind: "look", key: look, request: convertInput(W, H, palette, allow, look) }));
  if (method !== "raw")
    for (const lv of levels) jobs.push({ kind: "level", key: lv, request: convertInput(W, H, palette, allow, method, lv) });
  const brand = selection().brand;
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
        mini(canvas, { w: n, h: n, cells: part, brand });
      } else {
        const set = new Set();
        for (const v of cells) if (v >= 0) set.add(v);
        $("levels").querySelector(`[data-level="${j.key}"] .count`).textContent = `${set.size} 色`;
      }
    },
  );
}
