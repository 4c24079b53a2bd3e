// Painting the board canvas: the whole grid cell by cell from cached sprites, and on the make page the
// one board being assembled with its rules, beads and dots; small pictures of a grid, a pixel a cell.
import { boardPixels } from "./view.js";
import { palettes } from "../studio/index.js";

/** Clears cell i's square and draws its sprite. */
export function drawCellOn(ctx, cells, w, sprites, i) {
  const px = sprites.px;
  const x = (i % w) * px;
  const y = Math.floor(i / w) * px;
  ctx.clearRect(x, y, px, px);
  ctx.drawImage(sprites.get(cells[i]), x, y);
}

// Copies the sprites of cells x0 … x1 − 1 of row y into out, a pixel buffer `stride` pixels wide, from
// pixel `at` on (the top-left pixel of cell (x0, y)). `words` holds each sprite's pixels by id + 1,
// filled on first use: a plain array lookup keeps the copy loop tight.
function composeRow(out, at, stride, cells, w, y, x0, x1, sprites, words) {
  const px = sprites.px;
  for (let x = x0, o0 = at; x < x1; x++, o0 += px) {
    const id = cells[y * w + x];
    const p = words[id + 1] || (words[id + 1] = sprites.pixels(id));
    for (let r = 0, q = 0, o = o0; r < px; r++, o += stride) for (let c = 0; c < px; c++, q++) out[o + c] = p[q];
  }
}

/**
 * Sizes the canvas for the whole grid and draws every cell, row-major. The cells are composed in one
 * pixel buffer from each sprite's pixels and put at once: a canvas call per cell costs seconds on a
 * 500 × 500 grid, this costs tens of milliseconds.
 */
export function paintWhole(canvas, cells, w, h, sprites) {
  const px = sprites.px;
  const W = px * w;
  canvas.width = W;
  canvas.height = px * h;
  const ctx = canvas.getContext("2d");
  const img = ctx.createImageData(W, px * h);
  const out = new Uint32Array(img.data.buffer);
  const words = [];
  for (let y = 0; y < h; y++) composeRow(out, y * px * W, W, cells, w, y, 0, w, sprites, words);
  ctx.putImageData(img, 0, 0);
  return ctx;
}

/**
 * Redraws, on a canvas that paintWhole filled with the grid `before`, the cells where `cells` differs:
 * in each row the run from its first to its last changed cell, composed and put as paintWhole does, so
 * the canvas ends pixel for pixel as a whole paint of `cells` would leave it. Answers the rows redrawn.
 */
export function paintChanges(ctx, cells, before, w, h, sprites) {
  const px = sprites.px;
  const words = [];
  let rows = 0;
  for (let y = 0; y < h; y++) {
    const row = y * w;
    let x0 = 0;
    while (x0 < w && cells[row + x0] === before[row + x0]) x0++;
    if (x0 === w) continue;
    let x1 = w;
    while (cells[row + x1 - 1] === before[row + x1 - 1]) x1--;
    const img = ctx.createImageData((x1 - x0) * px, px);
    composeRow(new Uint32Array(img.data.buffer), 0, (x1 - x0) * px, cells, w, y, x0, x1, sprites, words);
    ctx.putImageData(img, x0 * px, y * px);
    rows++;
  }
  return rows;
}

/**
 * Paints the board being assembled. `area` is {bx, by, gw, gh}; `done(id)` tells whether a colour is
 * finished on this board; `bead(id, px)` gives the bead sprite of a colour.
 */
export function paintAssembly(canvas, { cells, w, area, hue, done, bead }) {
  const { bx, by, gw, gh } = area;
  const px = boardPixels(gw, gh);
  canvas.width = px * gw;
  canvas.height = px * gh;
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  // Rules every ten pegs help find a position on a real board.
  g.fillStyle = "#ffffff5c";
  for (let k = 10; k < gw; k += 10) g.fillRect(k * px - 1, 0, 2, canvas.height);
  for (let k = 10; k < gh; k += 10) g.fillRect(0, k * px - 1, canvas.width, 2);
  const sprites = new Map();
  const sprite = (id) => {
    if (!sprites.has(id)) sprites.set(id, bead(id, px));
    return sprites.get(id);
  };
  for (let y = 0; y < gh; y++) {
    for (let x = 0; x < gw; x++) {
      const id = cells[(by + y) * w + bx + x];
      const cx = x * px;
      const cy = y * px;
      if (id >= 0 && id === hue) {
        g.drawImage(sprite(id), cx, cy);
      } else if (id >= 0 && done(id)) {
        g.globalAlpha = 0.36;
        g.drawImage(sprite(id), cx, cy);
        g.globalAlpha = 1;
      } else {
        g.beginPath();
        g.arc(cx + px / 2, cy + px / 2, (id < 0 ? 0.08 : 0.11) * px, 0, Math.PI * 2);
        g.fillStyle = id < 0 ? "#ffffff8c" : "#1b1a1766";
        g.fill();
      }
    }
  }
  return px;
}

/**
 * Draws a record's grid ({w, h, cells, brand}) one pixel per cell in the colours of its palette; empty
 * cells (and any index the palette lacks) stay transparent. The canvas is sized to w × h.
 */
export function mini(canvas, { w, h, cells, brand }) {
  canvas.width = w;
  canvas.height = h;
  const pal = Object.hasOwn(palettes, brand) ? palettes[brand] : [];
  const g = canvas.getContext("2d");
  const img = g.createImageData(w, h);
  const out = new Uint32Array(img.data.buffer);
  // Each colour is parsed once, into the pixel word of this machine's byte order.
  const words = new Map();
  const word = (id) => {
    if (!words.has(id)) {
      const v = parseInt(pal[id][1].slice(1), 16);
      const px = new Uint8ClampedArray([(v >> 16) & 255, (v >> 8) & 255, v & 255, 255]);
      words.set(id, new Uint32Array(px.buffer)[0]);
    }
    return words.get(id);
  };
  for (let i = 0; i < w * h; i++) {
    const id = cells[i];
    if (id >= 0 && id < pal.length) out[i] = word(id);
  }
  g.putImageData(img, 0, 0);
}
