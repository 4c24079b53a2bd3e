// The workshop's start-up step, after every handler is wired and before craft 0 is selected: the stored
// kits join the tables, and the kit dialog and the QR start are wired.
import { provide } from "../work/frame.js";
import { wireQr } from "../intake/index.js";
import { wireKits } from "./dialog.js";
import { loadKits } from "./store.js";

provide({
  initWorkshop() {
    loadKits();
    wireKits();
    wireQr();
  },
});
