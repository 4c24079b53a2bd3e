// Taking in a chosen picture file: it becomes the source of a new work, converted afresh at width 52
// with the default options and the whole picture as the crop.
import { $, S, toast, engine } from "../work/frame.js";
import { useSource, useCrop, sourceChanged } from "../work/changes.js";
import { useOptions, useSize, sections, useThumb } from "../adjust/panel.js";
import { generate } from "./generate.js";

let loads = 0;

/** Decodes a picture file and starts a new work from it. A late decode of an older choice is dropped. */
export async function takePicture(file) {
  const mine = ++loads;
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch {
    toast("这张图片打不开，换一张试试");
    return;
  }
  // Building the request samples the picture with the page's own engine, which may still be starting.
  await Promise.resolve(engine().engineReady).catch(() => {});
  if (mine !== loads) return;
  useSource(picture, file.name || "图片");
  useThumb(file);
  useCrop([0, 0, 1, 1]);
  S.step = "adjust";
  useOptions({});
  useSize("52");
  sections("size");
  sourceChanged();
  generate(true);
}

export function initIntake() {
  const input = $("file");
  input.addEventListener("change", () => {
    const file = input.files && input.files[0];
    input.value = "";
    if (file) takePicture(file);
  });
}
