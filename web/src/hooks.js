// Operations the page frame calls that the page's areas own. An area fills its hooks with provide(); a
// hook nobody filled does what its default below does (most do nothing).
import { toast } from "./dom.js";

const defaults = {
  /** Saves the open work as the working copy (nothing without a grid). */
  persist() {},
  /** Fills the home page's work cards. */
  renderHome() {},
  /** Fills the preparation page. */
  renderPrep() {},
  /** Prepares the export form and its preview; entered is false when the page is shown again in place. */
  enterExport(entered) {},
  /** Moves `at` off a completed board to the next unfinished one. */
  firstBoard() {},
  /** Fills the assembly panel and paints the current board. */
  renderMake() {},
  /** Shows or hides the merge hint. */
  renderHint() {},
  /** Leaves real size, zoom 1, no pan, places and repaints the board. */
  resetView() {},
  /** Draws the source picture for the comparison. */
  drawRaw() {},
  /** Starts the previews of the look and level cards. */
  scout() {},
  /** Draws the home page's sample picture over its beads. */
  drawDemo() {},
  /** Loads the custom kits into `palettes`, wires the kit and QR dialogs. */
  initWorkshop() {},
  /** Selects the craft and fills the palette choice. */
  setMode(craft) {},
  /** Brings the settings panel's captions and states up to date. */
  labels() {},
  /** Converts `source` into a new grid; its installed answer calls opening() while on home and not opened. */
  generate(fresh) {},
  /** A restore: cancels the scheduled re-conversion, ends the running one and makes its answer stale. */
  endConversion() {},
  /** Library identity repair and the legacy import, before the start-up choice. */
  repairLibrary() {},
  /**
   * The start-up choice: restores a stored work and answers true, or answers false when there is none
   * (the frame then converts the sample with generate(true)). May be async.
   */
  startChoice() { return false; },
  /** Opens a sheet file (chosen with "打开图纸", or a JSON file brought in as a picture). */
  sheetFile(file) {
    toast("这不是Tovel的图纸文件。照片请用「选择图片」");
  },
  /** Registers or removes the offline worker as the environment asks. */
  offlineRules() {},
  /** The assembly panel's progress line, shown as the narrow header's status line on the assembly page. */
  completed() { return ""; },
  /** True while a pencil or eraser stroke is in progress. */
  stroking() { return false; },
  /**
   * Saves the open work as a sheet file titled `name` (the project dialog's button, which is offered only
   * once this hook is filled).
   */
  saveSheet(name) {},
  /** Makes palette index `id` the colour being assembled (a tap on the assembly page). */
  pickHue(id) {},
  /** The stock record of the open work's palette family: no beads in stock, packs of 100, no price. */
  inventory() { return { stock: {}, pack: 100, price: 0 }; },
};

/** The named hooks; call them as hooks.persist() and so on. */
export const hooks = { ...defaults };

const filled = new Set();

/** Fills hooks by name, e.g. provide({ persist, renderHome }). An unknown name is a programming error. */
export function provide(parts) {
  for (const [name, fn] of Object.entries(parts)) {
    if (!(name in defaults)) throw new Error(`unknown hook ${name}`);
    if (typeof fn !== "function") throw new Error(`hook ${name} is not a function`);
    hooks[name] = fn;
    filled.add(name);
  }
}

/** Names of the hooks nobody has filled yet. */
export function emptyHooks() {
  return Object.keys(defaults).filter((name) => !filled.has(name));
}

const wirings = [];

/** Registers a part's handler wiring; start-up runs them in registration order, after the state is set. */
export function onWire(fn) {
  wirings.push(fn);
}

export function runWirings() {
  for (const fn of wirings) fn();
}
