// The thumbnail of the source picture in the adjust panel's picture row, shown from an object address.
import { $ } from "./frame.js";

let address = null;

/** Shows a picture file as the thumbnail, releasing the address of the one before. */
export function showThumb(file) {
  releaseThumb();
  address = URL.createObjectURL(file);
  $("thumb").src = address;
}

/** Releases the thumbnail's object address, if it holds one. */
export function releaseThumb() {
  if (!address) return;
  URL.revokeObjectURL(address);
  address = null;
  $("thumb").removeAttribute("src");
}
