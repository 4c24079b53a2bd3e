// What a file brought in is and what it is called: sheet files apart from pictures, the name a picture
// gives its work, and the id it is stored under.
import { cut } from "../work/sanitise.js";

/** The name of a work begun from a picture when its file name leaves nothing. */
export const untitled = "我的图纸";

/** True for a sheet file: its type ends in "json", or its name in ".json" (any letter case). */
export function isSheet(file) {
  return /json$/i.test(String(file.type || "")) || /\.json$/i.test(String(file.name || ""));
}

/** The work's name from a picture's file name: without its last extension, at most 32 characters. */
export function pictureName(fileName) {
  const base = cut(String(fileName || "").replace(/\.[^.]*$/, ""), 32);
  return base === "" ? untitled : base;
}

/** A new picture id: the time in decimal milliseconds, "-" and a random fraction. */
export function pictureId(now = Date.now(), random = Math.random()) {
  return `${now}-${random}`;
}
