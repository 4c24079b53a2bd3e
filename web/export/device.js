// Which class of device the sheet is drawn for, and the pixel limits of each class.

const mobileAgent = /Android|Mobile|iPad|iPhone/i;

/** { mobile, lowMemory } of a navigator-like object (userAgent, maxTouchPoints, deviceMemory). */
export function deviceClass(nav = globalThis.navigator || {}) {
  const mobile = mobileAgent.test(String(nav.userAgent || "")) || (Number(nav.maxTouchPoints) || 0) > 1;
  // A device that reports no memory figure is taken as an ordinary one.
  const memory = nav.deviceMemory;
  const lowMemory = typeof memory === "number" && Number.isFinite(memory) && memory <= 2;
  return { mobile, lowMemory };
}

/** Pixel budget (width × height) and longest side of the sheet's canvas; low memory wins over mobile. */
export function pixelLimits(mobile, lowMemory) {
  if (lowMemory) return { budget: 6000000, side: 3072 };
  if (mobile) return { budget: 10000000, side: 4096 };
  return { budget: 21000000, side: 6144 };
}
