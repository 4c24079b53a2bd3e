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
  const pixels = new Map();
  const pixelsOf = (id) => {
    let p = pixels.get(id);
    if (!p) {
      const s = sprites.get(id);
      p = new Uint32Array(s.getContext("2d").getImageData(0, 0, px, px).data.buffer);
      pixels.set(id, p);
    }
    return p;
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const p = pixelsOf(cells[y * w + x]);
      let o = y * px * W + x * px;
      for (let r = 0, q = 0; r < px; r++, o += W) for (let c = 0; c < px; c++, q++) out[o + c] = p[q];
    }
  }
  ctx.putImageData(img, 0, 0);
  return ctx;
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
