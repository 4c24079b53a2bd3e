// The application icon: nine beads on a coral ground, the middle one ink, drawn with 4 × 4 samples a pixel.
import { encodePng } from "./png.mjs";

const ground = [0xff, 0x6a, 0x45];
const bead = [0xfb, 0xfa, 0xf7];
const centre = [0x1b, 0x1a, 0x17];

/** RGBA bytes of the icon at size × size pixels. */
export function drawIcon(size) {
  const out = new Uint8Array(size * size * 4);
  const cell = 0.26; // bead spacing, as a fraction of the side
  const outer = 0.105, hole = 0.04;
  const n = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const x = (px + (sx + 0.5) / n) / size - 0.5;
          const y = (py + (sy + 0.5) / n) / size - 0.5;
          const i = Math.round(x / cell), j = Math.round(y / cell);
          let c = ground;
          if (Math.abs(i) <= 1 && Math.abs(j) <= 1) {
            const d = Math.hypot(x - i * cell, y - j * cell);
            if (d <= outer && d >= hole) c = i === 0 && j === 0 ? centre : bead;
          }
          r += c[0];
          g += c[1];
          b += c[2];
        }
      }
      const k = (py * size + px) * 4;
      out[k] = Math.round(r / (n * n));
      out[k + 1] = Math.round(g / (n * n));
      out[k + 2] = Math.round(b / (n * n));
      out[k + 3] = 255;
    }
  }
  return out;
}

export function iconPng(size) {
  return encodePng(size, size, drawIcon(size));
}
