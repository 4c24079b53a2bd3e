// Which page is on screen, the address hash and history, the header's title and the first display.
import { $, all, close, hideToast, narrow, onNarrow, press, toast } from "./dom.js";
import { hooks } from "./hooks.js";
import { backTarget, hashPage, headingText, landing, pages, steps, tipText } from "./navrules.js";
import { S } from "./state.js";

/** Puts a page on screen, with its entry action. */
export function show(requested) {
  const next = landing(requested, !!S.cells);
  const changed = next !== S.page;
  S.page = next;
  document.documentElement.dataset.stage = next;
  if (steps.includes(next) && next !== S.step) {
    S.step = next;
    hooks.persist();
  }
  for (const button of all("#steps [data-go]")) {
    const current = button.dataset.go === next;
    press(button, current);
    if (current) button.setAttribute("aria-current", "page");
    else button.removeAttribute("aria-current");
  }
  if (changed) hideToast();
  const more = $("more");
  if (more) more.open = narrow() || !S.source;
  if (!S.cells) return;
  if (next === "home") hooks.renderHome();
  else if (next === "prep") hooks.renderPrep();
  else if (next === "export") hooks.enterExport(changed);
  else if (next === "make") {
    S.hue = -1;
    hooks.firstBoard();
    hooks.renderMake();
  } else if (next === "retouch") hooks.renderHint();
  $("tip").textContent = tipText(next, !!S.source);
  heading();
  hooks.resetView();
  if (next === "adjust") {
    hooks.drawRaw();
    hooks.scout();
  }
}

/** Records the page in the address (a new history entry when it differs) and shows it. */
export function go(next) {
  if (location.hash !== "#" + next) history.pushState(null, "", "#" + next);
  show(next);
}

/** Writes the header's title and status line. */
export function heading() {
  const { title, status } = headingText({
    page: S.page,
    narrow: narrow(),
    hasGrid: !!S.cells,
    at: S.at,
    w: S.w,
    h: S.h,
    plate: S.spec.plate,
    name: S.name,
    savedNote: S.savedNote,
    completed: S.page === "make" ? hooks.completed() : "",
  });
  $("title").textContent = title;
  $("saved").textContent = status;
}

/** Gives the header's title the work's name as its tooltip. */
export function nameTip() {
  $("title").title = S.name;
}

/** The first display after start-up. */
export function opening() {
  S.opened = true;
  hooks.drawDemo();
  show(hashPage(location.hash));
}

function followAddress() {
  close();
  const target = hashPage(location.hash);
  if (target !== S.page) show(target);
}

/** Wires the navigation controls present in the markup, history and the layout flip. */
export function wireNavigation() {
  for (const el of all("[data-go]")) el.addEventListener("click", () => go(el.dataset.go));
  $("back").addEventListener("click", () => go(backTarget(S.page, S.step)));
  $("export").addEventListener("click", () => {
    if (S.counts.length === 0) toast("先画几格再导出");
    else go("export");
  });
  addEventListener("popstate", followAddress);
  addEventListener("hashchange", followAddress);
  onNarrow(() => show(S.page));
}

export { pages, steps };
