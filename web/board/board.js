// The board view on the page: placing, zooming and panning the plane, full repaints and single cells,
// the look select, real size and the screen calibration.
import { $, S, toast, dialog, close, press, isNarrow, hooks, zoneKey } from "../work/frame.js";
import { insets as marginsFor, shownArea, layout, zoomLabel, zoomed, gridPixels, readCalibration, defaultCalibration,
  calibrationTop, beadRatio } from "./view.js";
import { spriteCache, beadSprite } from "./sprites.js";
import { paintWhole, paintChanges, drawCellOn, paintAssembly } from "./paint.js";
import { write } from "../work/storage.js";

export { beadSprite };
export { dark } from "./view.js";

const scaleKey = "tovel-scale";
let sprites = null;
let ctx = null;
// The cells the whole-grid canvas shows now, or null when it shows something else (the make page's board).
let shown = null;

/** The shown area of the board. */
export function grid() {
  return shownArea(S.page, S.w, S.h, S.spec.plate, S.at);
}

function shortWindow() {
  return window.innerHeight <= 510;
}

/** Margins [top, right, bottom, left] kept free around the board. */
export function insets() {
  return marginsFor(S.page, isNarrow(), shortWindow(), { hasGrid: !!S.cells, w: S.w, h: S.h, plate: S.spec.plate });
}

function calibration() {
  let raw = null;
  try {
    raw = localStorage.getItem(scaleKey);
  } catch {
    raw = null;
  }
  return readCalibration(raw);
}

/** Recomputes the cell size, clamps the pan and sizes and positions the plane. */
export function place() {
  const stage = $("stage");
  if (!S.cells || !stage || stage.clientWidth === 0) return;
  const { gw, gh } = grid();
  const out = layout({
    viewW: stage.clientWidth,
    viewH: stage.clientHeight,
    margins: insets(),
    gw,
    gh,
    zoom: S.zoom,
    real: S.real,
    pitch: S.spec.pitch,
    calibration: calibration() ?? defaultCalibration,
    panX: S.panX,
    panY: S.panY,
  });
  S.unit = out.unit;
  S.panX = out.panX;
  S.panY = out.panY;
  const plane = $("plane");
  plane.style.width = `${out.width}px`;
  plane.style.height = `${out.height}px`;
  plane.style.left = `${out.left}px`;
  plane.style.top = `${out.top}px`;
  $("fit").textContent = zoomLabel(S.real, S.zoom);
  press($("life"), S.real);
  scaleQuality();
}

// The canvas holds more pixels than it shows at most zoom levels. Shrinking it pixel by pixel drops whole
// rows of the drawing (thin rules vanish, bead rims break up), so it is smoothed then; only an enlarged
// canvas keeps hard pixel edges, so that cells stay crisp squares.
function scaleQuality() {
  const canvas = $("board");
  const shown = parseFloat($("plane").style.width) * (window.devicePixelRatio || 1);
  canvas.classList.toggle("enlarged", canvas.width > 0 && shown > canvas.width);
}

/** Fits the board afresh, leaving real size, and repaints. */
export function resetView() {
  S.real = false;
  S.zoom = 1;
  S.panX = 0;
  S.panY = 0;
  place();
  if (S.cells) paint();
}

/** Moves the board by dx, dy view pixels. */
export function pan(dx, dy) {
  S.panX += dx;
  S.panY += dy;
  place();
}

/** Multiplies the zoom by f about the centre of the free area; a zoom step leaves real size without a jump. */
export function scale(f) {
  if (S.real) {
    const u = S.unit;
    S.real = false;
    S.zoom = 1;
    place();
    S.zoom = u / S.unit;
    paint();
  }
  const z = zoomed(S.zoom, f, S.panX, S.panY);
  Object.assign(S, z);
  place();
}

function look() {
  return S.beads ? "beads" : S.pixel ? "pixel" : "grid";
}

/** The cached sprite of palette index id (−1 empty) in the current look. */
export function spriteFor(id) {
  return sprites.get(id);
}

const boardPages = ["adjust", "retouch", "make"];

/** Full repaint of the board canvas; none while the page on screen shows no board (its display repaints). */
export function paint() {
  if (!S.cells || !boardPages.includes(S.page)) return;
  const canvas = $("board");
  if (S.page === "make") {
    sprites = null;
    ctx = null;
    shown = null;
    paintBoard();
    scaleQuality();
    return;
  }
  const px = gridPixels(S.w, S.h);
  S.px = px;
  const ratio = beadRatio(S.real, S.spec.diameter, S.spec.pitch);
  const same = sprites && sprites.look === look() && sprites.pal === S.pal && sprites.px === px && sprites.ratio === ratio;
  if (same && shown && shown.length === S.cells.length && canvas.width === px * S.w && canvas.height === px * S.h) {
    // The same drawing of a grid of the same size: only the cells that differ from the canvas are redrawn.
    paintChanges(ctx, S.cells, shown, S.w, S.h, sprites);
    shown.set(S.cells);
  } else {
    if (!same) sprites = spriteCache(look(), S.pal, px, ratio);
    ctx = paintWhole(canvas, S.cells, S.w, S.h, sprites);
    shown = Int16Array.from(S.cells);
  }
  scaleQuality();
  $("view").value = S.pixel ? "pixel" : S.beads ? "beads" : "grid";
}

/** Clears cell i's square on the whole-grid canvas and draws its sprite. */
export function drawCell(i) {
  if (!ctx || !sprites) return;
  drawCellOn(ctx, S.cells, S.w, sprites, i);
  if (shown) shown[i] = S.cells[i];
}

/** Paints the board being assembled (make page). */
export function paintBoard() {
  const area = grid();
  const plate = S.spec.plate;
  const ratio = beadRatio(S.real, S.spec.diameter, S.spec.pitch);
  S.px = paintAssembly($("board"), {
    cells: S.cells,
    w: S.w,
    area,
    hue: S.hue,
    done: (id) => S.finished.has(id) || S.zoneDone[zoneKey(area.bx, area.by, plate, id)] === true,
    bead: (id, px) => beadSprite(S.pal[id][1], px, ratio),
  });
}

function startReal() {
  S.real = true;
  S.panX = 0;
  S.panY = 0;
  place();
  paint();
}

/** Opens the calibration dialog. */
export function calibrate() {
  const start = calibration() ?? defaultCalibration;
  const top = calibrationTop(window.innerWidth);
  dialog(
    "先和直尺对一下",
    `<p>每块屏幕大小不同。把直尺贴在屏幕上，拖动滑块，让下面这条线正好 30 mm。换屏幕后再对一次就行。</p>
     <div class="ruler"><span id="rulerLine" style="width:${start}px"></span><small>30 mm</small></div>
     <label class="row">30 毫米线宽<input id="rulerSize" type="range" min="45" max="${top}" step="0.1" value="${start}" aria-label="30 毫米线宽"></label>
     <button id="rulerOK" class="ink">对好了，看实寸</button>`,
  );
  const slider = $("rulerSize");
  slider.addEventListener("input", () => {
    $("rulerLine").style.width = `${slider.value}px`;
  });
  $("rulerOK").addEventListener("click", () => {
    write(scaleKey, Number(slider.value));
    close();
    startReal();
  });
}

function toggleReal() {
  if (S.real) {
    resetView();
    return;
  }
  if (calibration()) {
    startReal();
    toast("现在和实物一样大", "重新校准", calibrate);
  } else calibrate();
}

/** Wires the viewer bar, the wheel and the resize observer. */
export function initBoard() {
  $("zoomIn").addEventListener("click", () => scale(1.3));
  $("zoomOut").addEventListener("click", () => scale(1 / 1.3));
  $("fit").addEventListener("click", resetView);
  $("life").addEventListener("click", toggleReal);
  $("view").addEventListener("change", (e) => {
    const v = e.target.value;
    S.real = false;
    S.beads = v === "beads";
    S.pixel = v === "pixel";
    place();
    paint();
  });
  $("stage").addEventListener(
    "wheel",
    (e) => {
      e.preventDefault();
      scale(e.deltaY > 0 ? 0.9 : 1.1);
    },
    { passive: false },
  );
  new ResizeObserver(() => place()).observe($("stage"));
}
