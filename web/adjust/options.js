// The conversion options of the adjust panel: their order, defaults and the panel states they decide.
// Pure: the panel module reads and writes the controls.

/** Option keys, in the order every stored record keeps. Each key is also its control's id. */
export const controls = [
  "difficulty",
  "method",
  "strength",
  "protect",
  "maxColors",
  "profile",
  "bright",
  "contrast",
  "dither",
  "limit",
  "ratio",
  "remove",
  "clean",
  "tolerance",
];

export const switches = new Set(["protect", "remove", "clean"]);
export const sliders = ["strength", "bright", "contrast", "ratio", "tolerance"];

/** Background removal's tolerance, an RGB distance, until the user moves its slider. */
export const defaultTolerance = 43;

/** The page's initial value of every control. */
export const defaults = {
  difficulty: "",
  method: "cartoon",
  strength: "30",
  protect: true,
  maxColors: "",
  profile: "",
  bright: "0",
  contrast: "0",
  dither: "",
  limit: "",
  ratio: "1",
  remove: false,
  clean: false,
  tolerance: String(defaultTolerance),
};

export const sizeCards = [29, 52, 80];
export const looks = ["cartoon", "anime", "photo"];
export const levels = ["easy", "", "detail"];

/** The options to put into the controls: each present, non-null value, else the default. */
export function withDefaults(options = {}) {
  const out = {};
  for (const k of controls) {
    const v = options ? options[k] : undefined;
    out[k] = v !== undefined && v !== null ? v : defaults[k];
  }
  return out;
}

/**
 * Disabled, pressed and caption states of the panel for the current options and width text.
 * `custom` is true while the colour cap field is not empty.
 */
export function panelStates(options, sizeText) {
  const raw = options.method === "raw";
  const anime = options.method === "anime";
  const custom = String(options.maxColors) !== "";
  return {
    strengthOff: raw,
    ditherOff: raw || anime || options.difficulty === "easy",
    strengthLabel: raw ? "关闭" : String(options.strength),
    toleranceShown: !!options.remove,
    sizePressed: sizeCards.map((s) => String(s) === String(sizeText)),
    lookPressed: looks.map((l) => l === options.method),
    levelPressed: levels.map((l) => !raw && !custom && l === options.difficulty),
  };
}

/**
 * The caption of the size card of width S: the finished size at that width for a bead work with beads,
 * else "<S> 格宽". `size` is [x, y] in cm of the current grid (`measure`), `w` its width.
 */
export function sizeCaption(S, { craft, hasBead, size, w, diameter, pitch }) {
  if (craft !== 0 || !hasBead) return `${S} 格宽`;
  const side = (v) => {
    const n = (10 * v - diameter) / pitch + 1;
    const scaled = (n * S) / w;
    return (((scaled - 1) * pitch + diameter) / 10).toFixed(1);
  };
  return `${side(size[0])} × ${side(size[1])} cm`;
}

/** Options after a level card click: the level set, the cap emptied and "raw" turned into "cartoon". */
export function pickLevel(options, level) {
  return { ...options, difficulty: level, maxColors: "", method: options.method === "raw" ? "cartoon" : options.method };
}

/** Options after the reset: every default except background removal, which stays as it was. */
export function resetOptions(options) {
  return { ...withDefaults({}), remove: options.remove };
}
