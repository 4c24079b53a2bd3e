// The landing demo: the sample picture before conversion over its beads, the picture clipped to the
// left half by the page's style.
import { $ } from "../work/frame.js";
import { palettes, standard221 } from "../studio/index.js";
import { spriteCache } from "../board/sprites.js";
import { paintWhole } from "../board/paint.js";
import { engineStarted, sampleCells } from "./sample-work.js";

/** Side of both demo canvases in pixels: 52 cells of 14. */
const side = 728;
const cell = 14;

// The loaded picture and the sample's cells, once drawn.
let drawn = null;

/**
 * Loads the landing picture and, once it has loaded and the engine has started, draws it on the
 * picture canvas and a fresh conversion of the sample as beads on the other. Any failure leaves the
 * demo blank and says nothing.
 */
export function drawDemo() {
  const picture = new Image();
  picture.onload = async () => {
    if (!(await engineStarted())) return;
    let cells;
    try {
      cells = sampleCells();
    } catch {
      return;
    }
    drawn = { picture, cells };
    paintDemo();
  };
  picture.src = "demo.svg";
}

/**
 * Paints the demo again from what was drawn (nothing before). The home page's display calls it: WebKit
 * can show a canvas blank after its page was hidden, until something is drawn into it again.
 */
export function paintDemo() {
  if (!drawn) return;
  const canvas = $("demoPicture");
  canvas.width = side;
  canvas.height = side;
  canvas.getContext("2d").drawImage(drawn.picture, 0, 0, side, side);
  // An empty cell gets the empty-peg sprite.
  paintWhole($("demoBeads"), drawn.cells, 52, 52, spriteCache("beads", palettes[standard221], cell));
}
