// The starts of a new work: the home page's start buttons, the picture row's crop button and the drop
// overlay. Before the first page is shown no start opens. The QR start is wired with the kits, in the
// workshop's start-up step (web/kits/index.js).
import { $, S, onWire } from "../work/frame.js";
import { openBlank } from "./blank.js";
import { openLettering } from "./lettering.js";
import { openQr } from "./qr-dialog.js";
import { openCrop } from "./crop-dialog.js";
import "./drop.js";

const starts = {
  blankStart: openBlank,
  letterStart: openLettering,
  openFile: () => $("sheetFile").click(),
  crop: openCrop,
};

function wireStart(id, open) {
  $(id).addEventListener("click", () => {
    if (S.opened) open();
  });
}

/** Wires the home page's QR start. */
export function wireQr() {
  wireStart("qrStart", openQr);
}

onWire(() => {
  for (const [id, open] of Object.entries(starts)) wireStart(id, open);
});
