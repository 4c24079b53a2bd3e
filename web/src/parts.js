// The modules of the page's later parts, imported for their effects: each fills its hooks with provide()
// and registers its wiring with onWire(). Add one import per module.
import "../work/wiring.js";
