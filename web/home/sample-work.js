// The built-in sample as the home page shows it: its conversion on the page's thread and the record
// behind the sample card.
import { engine } from "../work/frame.js";
import { palettes, standard221 } from "../studio/index.js";
import { sampleImage } from "../src/sample.js";

/** Resolves true once the engine's functions can be called, false when it cannot start. */
export function engineStarted() {
  return Promise.resolve(engine().engineReady).then(
    () => true,
    () => false,
  );
}

/**
 * The cells of the sample picture's conversion on the standard table: the cartoon look, up to 20
 * colours, merging at 30, strokes protected, every other option at the engine's default. Synchronous;
 * the engine must have started.
 */
export function sampleCells() {
  const picture = sampleImage();
  const data = picture.getContext("2d").getImageData(0, 0, 52, 52).data;
  const palette = palettes[standard221];
  return engine().convert({
    data,
    w: 52,
    h: 52,
    palette,
    allow: palette.map((_, i) => i),
    method: "cartoon",
    maxColors: 20,
    strength: 30,
    protect: true,
    bright: 0,
    contrast: 0,
  });
}

let made = null;

/** The record behind the sample card, made at the first call and then reused. */
export function sampleWork() {
  made ||= { name: "草莓兔兔", brand: standard221, craft: 0, w: 52, h: 52, cells: Array.from(sampleCells()) };
  return made;
}
