// Export templates: named sets of the sheet's style options stored as one JSON list.

/** The local-storage key of the template list. */
export const presetsKey = "tovel-templates";

/** The controls a template holds, in their stored order. */
export const styles = ["accent", "author", "stamp", "note", "codes", "stats", "interval", "lineColor", "actual", "pack"];
/** The controls among them that are switches (stored as booleans). */
export const switches = new Set(["codes", "stats", "actual"]);

/** The accent colour of each built-in layout. */
export const layoutAccents = { studio: "#ff623e", shop: "#176758", ink: "#333333" };

/** Whether a stored entry can be offered: a title, a known layout and a values object. */
export function usable(entry) {
  return !!entry && typeof entry === "object" && typeof entry.title === "string" && entry.title.trim() !== "" &&
    Object.hasOwn(layoutAccents, entry.layout) && !!entry.values && typeof entry.values === "object";
}

/** [entry, index in the stored list] of every usable entry of a stored value. */
export function offered(stored) {
  if (!Array.isArray(stored)) return [];
  return stored.map((entry, index) => [entry, index]).filter(([entry]) => usable(entry));
}

/**
 * The list with the entry stored: in the place of the entry with the same title, or at the end.
 * Answers the new list (the stored one is not changed) and the entry's index.
 */
export function putTemplate(stored, entry) {
  const list = Array.isArray(stored) ? stored.slice() : [];
  let index = list.findIndex((t) => t && t.title === entry.title);
  if (index < 0) index = list.push(entry) - 1;
  else list[index] = entry;
  return { list, index };
}
