// Pictures and sheet files dropped on the window. While a drag that carries files is over the window,
// an overlay says "松手就开始"; a drop hands the first file to the intake, on any page. The platform's own
// handling of dropped files (opening them in the window) never happens; drags without files are left alone.
import { $, onWire, S } from "../work/frame.js";
import { upload } from "../convert/intake.js";

// Drag entries minus leaves over the window: each element entered is left again, so zero means outside.
let depth = 0;

/** Shows or hides the drop overlay; inside an open dialog it stands above the dialog's backdrop. */
export function dropping(on) {
  const overlay = $("drop");
  if (on) {
    const modal = $("modal");
    const host = modal.open ? modal : document.body;
    if (overlay.parentElement !== host) host.append(overlay);
  }
  overlay.hidden = !on;
}

const carriesFiles = (e) => !!e.dataTransfer && Array.from(e.dataTransfer.types || []).includes("Files");

function end() {
  depth = 0;
  dropping(false);
}

onWire(() => {
  addEventListener("dragenter", (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth++;
    // Before the first page is shown a drop is not taken, so nothing invites one.
    if (S.opened) dropping(true);
  });
  addEventListener("dragover", (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = S.opened ? "copy" : "none";
  });
  addEventListener("dragleave", (e) => {
    if (!carriesFiles(e)) return;
    depth = Math.max(0, depth - 1);
    if (depth === 0) dropping(false);
  });
  addEventListener("dragend", end);
  addEventListener("drop", (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    end();
    upload(e.dataTransfer.files[0]);
  });
});
