/** A new work identity: the time in base 36 and up to six base-36 digits of a random fraction. */
export function newId(now = Date.now(), random = Math.random()) {
  return now.toString(36) + random.toString(36).slice(2, 8);
}
