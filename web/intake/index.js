// The starts of a new work: the home page's start buttons, the picture row's crop button and the drop
// overlay. Before the first page is shown no start opens.
import { $, S, onWire } from "../work/frame.js";
import { openBlank } from "./blank.js";
import { openLettering } from "./lettering.js";
import { openQr } from "./qr-dialog.js";
import { openCrop } from "./crop-dialog.js";
import "./drop.js";

const starts = {
  blankStart: openBlank,
  letterStart: openLettering,
  qrStart: openQr,
  openFile: () => $("sheetFile").click(),
  crop: openCrop,
};

onWire(() => {
  for (const [id, open] of Object.entries(starts))
    $(id).addEventListener("click", () => {
      if (S.opened) open();
    });
});
