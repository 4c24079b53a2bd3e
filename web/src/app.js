// The page's main module. Its exports are the page-wide helpers and state, for code loaded beside it and
// for a console.
import "./parts.js";
import { start } from "./startup.js";

export { $, all, glyph, iconsInPage, press, level, toast, hideToast, dialog, close, field, fits, narrow, onNarrow } from "./dom.js";
export { env } from "./env.js";
export { hooks, provide, emptyHooks, onWire } from "./hooks.js";
export { S } from "./state.js";
export { newId } from "./ids.js";
export { sampleImage } from "./sample.js";
export { show, go, heading, opening, pages, steps } from "./nav.js";
export { stateOf } from "../home/status.js";
export { myWorks, renderHome } from "../home/cards.js";
export { worksView } from "../home/works-view.js";
export { read, write, savedText, original, snapshot, valid, restore, touched, pristine, shelve, openWork, openSample, discardImage, persist } from "../work/works.js";

start();
