// The order in which the page starts.
import { addOwnIcons, iconsInPage, wireHelpers } from "./dom.js";
import { decide } from "./env.js";
import { hooks, runWirings } from "./hooks.js";
import { opening, wireNavigation } from "./nav.js";
import { sampleImage } from "./sample.js";
import { resetState, S } from "./state.js";

export async function start() {
  decide(globalThis);
  addOwnIcons();
  iconsInPage();
  wireHelpers();

  resetState(sampleImage());

  wireNavigation();
  runWirings();
  hooks.offlineRules();

  hooks.initWorkshop();
  hooks.setMode(0);
  hooks.labels();
  hooks.repairLibrary();
  S.opened = false;

  addEventListener("pagehide", () => {
    if (hooks.stroking()) hooks.persist();
  });

  if (await hooks.startChoice()) opening();
  else hooks.generate(true);
}
