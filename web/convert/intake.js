// Taking in a picture file: a chosen, dropped or lettered picture starts a new work, converted afresh;
// a sheet file goes to the sheet reader. The open work is filed first, so nothing is lost, and stays
// exactly as it was when the new picture cannot become a work.
import { $, S, toast, close, hooks, palettes, engine } from "../work/frame.js";
import { useSource, useCrop, sourceChanged } from "../work/changes.js";
import { useOptions, useSettings, useSize, useThumb, sections, selection, settings } from "../adjust/panel.js";
import { withDefaults } from "../adjust/options.js";
import { legacyShown, classicNote } from "../palette/switch.js";
import { shelve } from "../work/library.js";
import { original } from "../work/storage.js";
import { go } from "../src/nav.js";
import { newId } from "../src/ids.js";
import { standard221 } from "../studio/index.js";
import { isSheet, pictureId, pictureName } from "../intake/names.js";
import { plainRim, side } from "../intake/backdrop.js";
import { generate } from "./generate.js";
import { planTarget } from "./request.js";

export const unreadableText = "图片打不开，请换成 PNG 或 JPG";
const unstoredText = "原图没能存下，图纸可以继续做";

// Numbers each picture taken in, so that a slow decode of an earlier one is dropped.
let loads = 0;
// The picture start whose first grid is owed: {wid, before, stored}.
let owing = null;

/** True when the picture seems to stand on a plain or transparent backdrop (its rim at 40 × 40). */
export function plainBackdrop(picture) {
  const canvas = document.createElement("canvas");
  canvas.width = side;
  canvas.height = side;
  const g = canvas.getContext("2d", { willReadFrequently: true });
  g.drawImage(picture, 0, 0, side, side);
  return plainRim(g.getImageData(0, 0, side, side).data);
}

// Why a new work of this picture would be refused, before anything changes: the options go to their
// defaults, the crop to the whole picture.
function refusal(picture, brand, width) {
  const { limit, ratio } = withDefaults({});
  const t = planTarget({
    palette: palettes()[brand],
    limit,
    width: String(width),
    area: [0, 0, 1, 1],
    picW: picture.width,
    picH: picture.height,
    craft: selection().craft,
    ratio,
  });
  return t.refused;
}

// What taking in a picture changes in the open work, so that it can be put back.
function current() {
  return {
    wid: S.wid,
    imageId: S.imageId,
    source: S.source,
    src: S.src,
    area: S.area,
    step: S.step,
    page: S.page,
    section: $("adjust").dataset.section,
    legacy: legacyShown(),
    panel: { ...settings(), ...selection() },
  };
}

// The new work's first conversion could not be made: the open work goes back to what it was, and the
// picture stored for the new work is deleted again.
function putBack(before, stored) {
  owing = null;
  Object.assign(S, { wid: before.wid, imageId: before.imageId, step: before.step });
  useSource(before.source, before.src);
  useCrop(before.area);
  useSettings(before.panel);
  classicNote(before.legacy);
  sections(before.section);
  useThumb(null);
  const mine = S.restoring;
  if (before.src && before.imageId)
    original(before.imageId)
      .then((file) => file && mine === S.restoring && S.imageId === before.imageId && useThumb(file))
      .catch(() => {});
  forget(stored);
  sourceChanged();
  if (S.page === "adjust" && before.page !== "adjust") go(before.page);
  // After the page change, which hides any notice.
  toast(unreadableText);
}

/**
 * A grid went in. When it is another work's (a restore, the sample, a blank board took over), the owed
 * picture start is over: no record will refer to its stored picture, which goes. The start's own first
 * grid settles it.
 */
export function gridArrived() {
  if (!owing) return;
  if (owing.wid !== S.wid) forget(owing.stored);
  else if (S.owed) return;
  owing = null;
}

// Deletes a picture stored for a work that never came, once its storing is done.
function forget(stored) {
  stored.then((id) => id && original(id, null)).catch(() => {});
}

// Puts the picture into the picture store without waiting; when that fails the work goes on without
// one. Resolves with the id it was stored under, or nothing.
function store(file) {
  const id = pictureId();
  S.imageId = id;
  return original(id, file).then(
    () => id,
    () => {
      toast(unstoredText);
      if (S.imageId !== id) return undefined;
      S.imageId = "";
      hooks.persist();
      return undefined;
    },
  );
}

/**
 * Starts a new work from a picture file at `width` cells, or hands a sheet file to the sheet reader.
 * Nothing happens without a file or before the first page has been shown.
 */
export async function upload(file, width = 52) {
  if (!file || !S.opened) return;
  if (isSheet(file)) {
    hooks.sheetFile(file);
    return;
  }
  const mine = ++loads;
  // A work opened while the picture decodes (a blank board, a QR code, a stored work, a sheet file) is
  // the user's later choice: the picture then starts nothing.
  const opening = S.restoring;
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch {
    if (mine === loads) toast(unreadableText);
    return;
  }
  // Building the request samples with the page's engine, which may still be starting.
  await Promise.resolve(engine().engineReady).catch(() => {});
  if (mine !== loads || opening !== S.restoring) return;
  close();
  const brand = legacyShown() ? standard221 : selection().brand;
  const refused = refusal(picture, brand, width);
  if (refused) {
    toast(refused);
    return;
  }
  if (!shelve()) return;
  // A picture taken in while the one before still waits for its grid replaces it: the open work to go
  // back to is the one before both, and the earlier picture, never saved with a work, goes.
  const earlier = S.owed && owing && owing.wid === S.wid ? owing : null;
  if (earlier) forget(earlier.stored);
  const before = earlier ? earlier.before : current();
  S.restoring++;
  S.wid = newId();
  const stored = store(file);
  owing = { wid: S.wid, before, stored };
  useSource(picture, pictureName(file.name));
  useCrop([0, 0, 1, 1]);
  useOptions({});
  $("palette").value = brand;
  classicNote(false);
  useSize(String(width));
  $("remove").checked = plainBackdrop(picture);
  useThumb(file);
  S.step = "adjust";
  sections("size");
  sourceChanged();
  const back = () => putBack(before, stored);
  let started;
  try {
    started = generate(true, back);
  } catch {
    started = false;
  }
  if (!started) {
    back();
    return;
  }
  go("adjust");
}

/** Wires the picture chooser, its buttons and the sheet chooser. */
export function initIntake() {
  const input = $("file");
  for (const id of ["pick", "change"]) $(id).addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = input.files && input.files[0];
    // Cleared, so that choosing the same file again starts again.
    input.value = "";
    upload(file);
  });
  const sheets = $("sheetFile");
  sheets.addEventListener("change", () => {
    const file = sheets.files && sheets.files[0];
    sheets.value = "";
    if (file && S.opened) hooks.sheetFile(file);
  });
}
