// The page's areas, imported for their effects: each fills its hooks with provide(), subscribes to the
// open work's announcements (web/work/changes.js) and registers its start-up wiring with onWire().
// One import per module.
import "../work/wiring.js";
import "../about/index.js";
import "../offline/index.js";
import "../exporting/page.js";
import "../work/storage.js";
import "../work/persist.js";
import "../work/library.js";
import "../palette/switch.js";
import "../prep/page.js";
import "../prep/stock-dialog.js";
import "../make/panel.js";
import "../home/wiring.js";
import "../intake/index.js";
import "../kits/index.js";
import "../sheet/index.js";
