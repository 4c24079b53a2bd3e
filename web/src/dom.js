// Page-wide helpers: element lookups, icons, pressed states, slider fills, the notice, the shared dialog
// and number fields.
import { fieldMarkup, svgOf } from "./markup.js";
import { fillSpan } from "./fill.js";
import { ownIcons } from "./own-icons.js";

/** The element with this id. */
export const $ = (id) => document.getElementById(id);

/** Every element matching the selector, as an array. */
export const all = (selector) => Array.from(document.querySelectorAll(selector));

/** The icon set: Lucide's data from the icons script, with the page's own two icons. */
export function iconSet() {
  if (!globalThis.icons) globalThis.icons = {};
  return globalThis.icons;
}

export function addOwnIcons() {
  Object.assign(iconSet(), ownIcons);
}

/** The inline drawing of a named icon. */
export function glyph(name) {
  return svgOf(iconSet()[name] || []);
}

/** Draws the icon of every control that names one (data-i) and holds no drawing yet. */
export function iconsInPage(root = document) {
  for (const el of root.querySelectorAll("[data-i]")) {
    if (el.querySelector(":scope > svg")) continue;
    el.insertAdjacentHTML("afterbegin", glyph(el.dataset.i));
  }
}

/** Marks an element pressed or not. */
export function press(el, on) {
  el.classList.toggle("on", !!on);
  el.setAttribute("aria-pressed", on ? "true" : "false");
}

/** Sets a slider's ink span from its own minimum, maximum and value. */
export function level(slider) {
  const [a, b] = fillSpan(+slider.min || 0, slider.max === "" ? 100 : +slider.max, +slider.value);
  slider.style.setProperty("--fa", String(a));
  slider.style.setProperty("--fb", String(b));
}

let hideTimer = 0;

/** Hides the notice. */
export function hideToast() {
  clearTimeout(hideTimer);
  $("toast").hidden = true;
}

/** Shows the one notice; with an action, a button that hides the notice and then calls run. */
export function toast(text, action, run) {
  const note = $("toast");
  const modal = $("modal");
  // Inside an open dialog the notice stands above its backdrop and goes with it.
  (modal.open ? modal : document.body).append(note);
  note.replaceChildren(document.createTextNode(String(text)));
  if (action) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = String(action);
    button.addEventListener("click", () => {
      hideToast();
      if (run) run();
    });
    note.append(button);
  }
  note.hidden = false;
  clearTimeout(hideTimer);
  hideTimer = setTimeout(hideToast, action ? 8000 : 3300);
}

/** Fills the shared dialog with a title (text) and a body (markup) and opens it when closed. */
export function dialog(title, body) {
  const modal = $("modal");
  $("caption").textContent = String(title);
  $("body").innerHTML = body;
  iconsInPage($("body"));
  for (const slider of $("body").querySelectorAll('input[type="range"]')) level(slider);
  if (!modal.open) {
    hideToast();
    modal.showModal();
    plainFocus();
  }
  modal.scrollTop = 0;
}

// Whether the latest press came from the keys. Opening the dialog focuses its close button, and some
// engines ring that focus even when a pointer opened the dialog.
let byKeys = false;

function plainFocus() {
  const button = $("close");
  if (byKeys || document.activeElement !== button || !button.matches(":focus-visible")) return;
  button.blur();
  button.focus({ focusVisible: false });
}

/** Closes the shared dialog. */
export function close() {
  const modal = $("modal");
  if (modal.open) modal.close();
}

/** A labelled, required number field as markup. */
export function field(id, title, value, min, max, step = 1) {
  return fieldMarkup(id, title, value, min, max, step);
}

/** Checks the fields in order; the first that fails its limits shows its message and the answer is false. */
export function fits(...ids) {
  for (const id of ids) {
    const input = $(id);
    if (!input.checkValidity()) {
      input.reportValidity();
      return false;
    }
  }
  return true;
}

/** The narrow layout's condition. */
export const narrowQuery = "(max-width: 760px), (max-width: 1000px) and (orientation: portrait)";
let narrowList = null;
const mq = () => (narrowList ||= matchMedia(narrowQuery));

/** True while the narrow layout applies. */
export function narrow() {
  return mq().matches;
}

/** Calls fn whenever the narrow condition flips. */
export function onNarrow(fn) {
  mq().addEventListener("change", () => fn(narrow()));
}

/** The helpers' page-wide handlers: every slider's fill, and the shared dialog's closing and Enter. */
export function wireHelpers() {
  document.addEventListener("keydown", () => (byKeys = true), true);
  document.addEventListener("pointerdown", () => (byKeys = false), true);
  document.addEventListener("input", (e) => {
    if (e.target instanceof HTMLInputElement && e.target.type === "range") level(e.target);
  });
  const modal = $("modal");
  $("close").addEventListener("click", close);
  // A press on the dialog's own surface (its padding or the backdrop) closes it; not on heading or body.
  modal.addEventListener("click", (e) => {
    if (e.target === modal) close();
  });
  modal.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" || e.isComposing || e.keyCode === 229) return;
    const target = e.target;
    const id = target && target.dataset && target.dataset.enter;
    if (!id) return;
    const button = $(id);
    if (!button) return;
    e.preventDefault();
    button.click();
  });
  modal.addEventListener("close", () => {
    const note = $("toast");
    if (note.parentElement === modal) {
      hideToast();
      document.body.append(note);
    }
  });
}
