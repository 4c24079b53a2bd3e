// Picture fixtures the end-to-end tests write themselves: PNG files of flat colour blocks whose edges
// lie on cell boundaries, so that every sampling road gives exact cell colours.
import { encodePng } from "../../web/tools/png.mjs";

/** An RGBA PNG of width × height; colour(x, y) answers [r, g, b, a]. */
export function png(width, height, colour) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) rgba.set(colour(x, y), (y * width + x) * 4);
  return encodePng(width, height, rgba);
}

const hex = (h) => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16), 255];

/**
 * Vertical stripes of the given colours, `cell` pixels per grid cell and `per` cells per stripe: a
 * picture `cols` cells wide and `rows` cells high.
 */
export function stripes(colours, { cols, rows, cell = 6, per = 1 }) {
  const rgba = colours.map(hex);
  return png(cols * cell, rows * cell, (x) => rgba[Math.floor(x / cell / per) % rgba.length]);
}
