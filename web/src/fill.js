// The ink span of a slider's track, as two fractions of the track.

/**
 * Fractions [from, to] of the filled span for a slider over [min, max] at value.
 * A slider whose minimum is below zero fills between zero and the thumb; any other from its left end,
 * which the fraction −1 (beyond the left end) stands for.
 */
export function fillSpan(min, max, value) {
  const p = (v) => (v - min) / (max - min);
  const from = min < 0 ? p(0) : -1;
  const to = p(value);
  return [Math.min(from, to), Math.max(from, to)];
}

/** Where a fraction f of the track stands, so that the span's ends meet the thumb's centre. */
export function spanOffset(trackWidth, f) {
  return 11 + (trackWidth - 22) * f;
}
