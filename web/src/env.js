// Where the page runs, decided once at start from what the host put in the page.

/** The four flags for a window-like object (its nativeBridge, TovelAndroid and navigator.userAgent). */
export function detect(win) {
  const bridge = win.nativeBridge;
  const native = !!bridge && typeof bridge.call === "function";
  const onAndroid = /android/i.test((win.navigator && win.navigator.userAgent) || "");
  const older = !native && !!win.TovelAndroid;
  return {
    native,
    bridgeAndroid: native && onAndroid,
    desktop: native && !onAndroid,
    android: (native && onAndroid) || older,
  };
}

/** The page's flags; filled by decide() at start and never changed after. */
export const env = { native: false, bridgeAndroid: false, desktop: false, android: false };

let decided = false;
export function decide(win = globalThis) {
  if (decided) return env;
  Object.assign(env, detect(win));
  Object.freeze(env);
  decided = true;
  return env;
}
