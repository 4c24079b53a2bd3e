// The thumbnail of the source picture in the adjust panel's picture row. The panel holds its object
// address (useThumb), so that whichever road shows a picture releases the address of the one before.
import { useThumb } from "../adjust/panel.js";

/** Shows a picture file as the thumbnail, releasing the address of the one before. */
export function showThumb(file) {
  useThumb(file);
}

/** Releases the thumbnail's object address, if it holds one. */
export function releaseThumb() {
  useThumb(null);
}
