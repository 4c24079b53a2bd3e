// The home page's wiring: the hooks it fills and the buttons that open its dialogs.
import { $, provide, onWire } from "../work/frame.js";
import { renderHome } from "./cards.js";
import { drawDemo, paintDemo } from "./demo.js";
import { projectDialog } from "./project.js";
import { worksView } from "./works-view.js";

// The demo is painted again at every display of the home page (see paintDemo).
provide({
  renderHome: () => {
    paintDemo();
    return renderHome();
  },
  drawDemo,
});

onWire(() => {
  $("project").addEventListener("click", projectDialog);
  $("allWorks").addEventListener("click", worksView);
});
