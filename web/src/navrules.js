// The pages and the rules of moving between them, apart from the document.

/** The four working steps, in step-bar order. */
export const steps = ["adjust", "retouch", "prep", "make"];

/** Every page: home, the steps, export. */
export const pages = ["home", ...steps, "export"];

/** The page a request lands on: an unknown name, or any page before there is a grid, is home. */
export function landing(next, hasGrid) {
  return pages.includes(next) && hasGrid ? next : "home";
}

/** The page an address hash names: the hash without "#", home when empty. */
export function hashPage(hash) {
  const name = String(hash || "").replace(/^#/, "");
  return name === "" ? "home" : name;
}

/** Where the header's back button goes: from export to the last working step, from any other page home. */
export function backTarget(page, step) {
  return page === "export" ? step : "home";
}

/** Boards of a w × h grid on plate × plate pegboards. */
export function boardCount(w, h, plate) {
  return Math.ceil(w / plate) * Math.ceil(h / plate);
}

/**
 * The header's title and status line.
 * o: { page, narrow, hasGrid, at, w, h, plate, name, savedNote, completed }
 */
export function headingText(o) {
  if (o.page === "make" && o.narrow && o.hasGrid) {
    return { title: `第 ${o.at + 1} 块，共 ${boardCount(o.w, o.h, o.plate)} 块`, status: o.completed };
  }
  if (o.page === "export" && o.narrow) return { title: "导出", status: o.savedNote };
  return { title: o.name, status: o.savedNote };
}

/** The viewer's tip line for a page. */
export function tipText(page, hasSource) {
  if (page === "make") return "实心的是现在要放的，变淡的已经拼好";
  if (page === "adjust" && hasSource) return "左边原图，右边图纸，拖动中线对比";
  return "";
}
