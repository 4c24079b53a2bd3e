// Cell sprites of the three looks, drawn in a 40 × 40 design space scaled to the cell's pixels, and the
// bead drawing itself (also used by the home page's demo).
import { dark } from "./view.js";

function surface(size) {
  const c = document.createElement("canvas");
  c.width = size;
  c.height = size;
  return c;
}

function disc(g, x, y, r, fill) {
  g.beginPath();
  g.arc(x, y, r, 0, Math.PI * 2);
  g.fillStyle = fill;
  g.fill();
}

/** One bead of colour hex on a size × size square, scaled by ratio about its centre; no hex: an empty peg. */
export function beadSprite(hex, size, ratio = 0.95) {
  const c = surface(size);
  const g = c.getContext("2d");
  g.scale(size / 40, size / 40);
  if (!hex) {
    disc(g, 20, 20, 3.6, "#ffffff70");
    return c;
  }
  g.translate(20, 20);
  g.scale(ratio, ratio);
  g.translate(-20, -20);
  disc(g, 20, 20, 20, hex);
  disc(g, 20, 20, 20, "#0000002b");
  disc(g, 20, 19.2, 18.8, hex);
  const sheen = g.createLinearGradient(0, 0, 32, 40);
  sheen.addColorStop(0, "#fff4");
  sheen.addColorStop(0.45, "#fff0");
  sheen.addColorStop(1, "#0001");
  disc(g, 20, 19.2, 18.8, sheen);
  disc(g, 20, 20, 7, "#0000003d");
  disc(g, 20, 20.6, 6, "#cfdae1");
  return c;
}

function blockSprite(hex, size) {
  const c = surface(size);
  if (!hex) return c;
  const g = c.getContext("2d");
  g.scale(size / 40, size / 40);
  g.fillStyle = hex;
  // One unit more than the cell, so neighbouring blocks leave no seam.
  g.fillRect(0, 0, 41, 41);
  return c;
}

function codeSprite(hex, code, size) {
  const c = surface(size);
  const g = c.getContext("2d");
  g.scale(size / 40, size / 40);
  g.fillStyle = hex || "#fff";
  g.fillRect(0, 0, 40, 40);
  g.strokeStyle = "#0002";
  g.lineWidth = 1;
  g.strokeRect(0.5, 0.5, 39, 39);
  if (hex) {
    g.fillStyle = dark(hex) ? "#fff" : "#201d1b";
    g.font = "bold 14px Arial, sans-serif";
    g.textAlign = "center";
    g.textBaseline = "alphabetic";
    g.fillText(code, 20, 25, 37);
  }
  return c;
}

/**
 * A sprite cache for one look, palette, cell size and bead scale: `get(id)` builds the sprite of palette
 * index id (−1 empty) once.
 * look is "beads", "pixel" or "grid"; ratio is the bead's scale.
 */
export function spriteCache(look, pal, px, ratio) {
  const cache = new Map();
  const words = new Map();
  return {
    px,
    look,
    pal,
    ratio,
    /** The sprite's pixels as 32-bit words, row-major, read once. */
    pixels(id) {
      let p = words.get(id);
      if (!p) {
        p = new Uint32Array(this.get(id).getContext("2d").getImageData(0, 0, px, px).data.buffer);
        words.set(id, p);
      }
      return p;
    },
    get(id) {
      let s = cache.get(id);
      if (!s) {
        const sw = id >= 0 ? pal[id] : null;
        const hex = sw ? sw[1] : null;
        s = look === "pixel" ? blockSprite(hex, px) : look === "grid" ? codeSprite(hex, sw && sw[0], px) : beadSprite(hex, px, ratio);
        cache.set(id, s);
      }
      return s;
    },
  };
}
