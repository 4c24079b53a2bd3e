// Which worker rule applies where the page runs. No page access.

/** True in the Android client's own editor: the bridge edition serving the page under "/_tovel/". */
export function builtIntoAndroid(env, path) {
  return env.bridgeAndroid && path.startsWith("/_tovel/");
}

/**
 * "remove": take away a worker left for "/" by the client's earlier web view, register none;
 * "register": the browser edition's offline cache; "none": leave workers alone (the native road).
 */
export function workerRule(env, path, offersWorkers) {
  if (!offersWorkers) return "none";
  if (builtIntoAndroid(env, path)) return "remove";
  return env.native ? "none" : "register";
}
