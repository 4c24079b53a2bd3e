// The one open work and its view. Parts read and write these fields directly (S.cells, S.page, ...).
import { defaults } from "../studio/index.js";
import { newId } from "./ids.js";

function initial(source) {
  return {
    w: 29,
    h: 29,
    cells: null,
    pal: null,
    brand: "MARD 221 · 通用",
    craft: 0,
    mode: 0,
    name: "草莓兔兔",
    ink: 0,
    dirty: false,
    undo: [],
    redo: [],
    counts: [],
    tool: "Pencil",
    brush: 1,
    beads: true,
    pixel: false,
    real: false,
    zoom: 1,
    panX: 0,
    panY: 0,
    unit: 1,
    source,
    src: null,
    area: [0, 0, 1, 1],
    applied: null,
    pending: null,
    page: "home",
    step: "adjust",
    wid: newId(),
    imageId: "",
    restoring: 0,
    spec: { ...defaults },
    zoneDone: {},
    finished: new Set(),
    at: 0,
    hue: -1,
    opened: false,
    // A fresh conversion's answer is owed: the open work is a new one whose grid has not come yet, so
    // the grid on screen is the previous work's and must not be saved or filed under the new identity.
    owed: false,
    // The save status shown under the title.
    savedNote: "图片仅在本机处理",
  };
}

/** The open-work state. */
export const S = initial(null);

/** Gives every field its start value; source is the built-in sample picture. */
export function resetState(source) {
  for (const key of Object.keys(S)) delete S[key];
  Object.assign(S, initial(source));
  return S;
}
