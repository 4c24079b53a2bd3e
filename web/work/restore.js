// Opening a stored record into the one open work, and loading its source picture afterwards.
import { S, toast, hooks, palettes } from "./frame.js";
import { install, useSource, useCrop, sourceChanged } from "./changes.js";
import { useSettings } from "../adjust/panel.js";
import { classicNote } from "../palette/switch.js";
import { sampleImage } from "../src/sample.js";
import { newId } from "../src/ids.js";
import { openFields } from "./record.js";
import { valid } from "./persist.js";
import { original } from "./storage.js";
import { releaseThumb, showThumb } from "./thumbnail.js";

/**
 * Opens a record as the open work and answers true; refuses an invalid one with a notice and answers
 * false, changing nothing. The page on screen stays; callers navigate. A stored picture is loaded
 * afterwards and never touches the grid.
 */
export function restore(record) {
  if (!valid(record)) {
    toast("这份图纸打不开，当前作品没有变");
    return false;
  }
  const f = openFields(record, newId);
  const mine = ++S.restoring;
  releaseThumb();
  hooks.endConversion();
  useSource(f.sample ? sampleImage() : null, null);
  useCrop(f.area);
  useSettings({ options: f.options, craft: f.craft, brand: f.brand, size: String(f.w) });
  classicNote(f.brand === "MARD 221");
  const { options, area, sample, ...fields } = f;
  install({ ...fields, hue: -1 }, { cause: "restore", fresh: true, clear: true, emptyInk: 0 });
  sourceChanged();
  if (f.imageId) loadPicture(f.imageId, mine);
  return true;
}

// A load that another opening overtook (the `restoring` number moved on) is dropped.
async function loadPicture(id, mine) {
  let file;
  try {
    file = await original(id);
  } catch {
    file = undefined;
  }
  if (mine !== S.restoring) return;
  if (!file) {
    toast("本机找不到原图，图纸不受影响");
    return;
  }
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch {
    if (mine === S.restoring) toast("原图读取失败，图纸不受影响");
    return;
  }
  if (mine !== S.restoring) return;
  useSource(picture, S.name);
  showThumb(file);
  sourceChanged();
}
