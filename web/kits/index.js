// The custom kits' part of the page's start-up: the stored kits are loaded (after the built-in tables,
// before craft 0 is selected) and the kit dialog is wired.
import { provide } from "../work/frame.js";
import { wireKits } from "./dialog.js";
import { loadKits } from "./store.js";

provide({
  initWorkshop() {
    loadKits();
    wireKits();
  },
});
