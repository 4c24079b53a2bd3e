// The about dialog's entry: the home page's "客户端与更新" opens it.
import { onWire } from "../src/hooks.js";
import { wireAbout } from "./dialog.js";

onWire(wireAbout);
