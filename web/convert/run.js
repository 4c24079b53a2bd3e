// Job control of the conversions and the previews. Workers come from `spawn()` (the engine script run
// as a worker); `convertHere(request)` is the engine on the page's thread. Both roads install through
// the same job check, so an answer that a newer conversion, a restore or a history move overtook is
// dropped whichever road it took.

/** The conversion runner: at most one conversion worker, answers installed only while current. */
export function createRunner({ spawn, convertHere }) {
  let job = 0;
  let worker = null;

  function end() {
    if (worker) worker.terminate();
    worker = null;
  }

  /** Advances the job counter without a conversion (restore, undo, redo): a running answer goes stale. */
  function bump() {
    return ++job;
  }

  /**
   * Starts converting `request`; `install(cells)` runs when the answer arrives while its job is still
   * current, `failed()` when neither road could convert it while it is current. Answers this
   * conversion's job number.
   */
  function start(request, install, failed = () => {}) {
    end();
    const id = ++job;
    const land = (cells) => {
      if (id === job) install(cells);
    };
    // The grid stays as it was.
    const lost = () => {
      if (id === job) failed();
    };
    const here = () => {
      if (id !== job) return;
      let cells;
      try {
        cells = convertHere(request);
      } catch {
        lost();
        return;
      }
      // The page's engine may still be starting: it then answers with a promise.
      if (cells && typeof cells.then === "function") cells.then(land, lost);
      else land(cells);
    };
    let w = null;
    try {
      w = spawn();
    } catch {
      w = null;
    }
    if (!w) {
      here();
      return id;
    }
    worker = w;
    w.onmessage = (e) => land(e.data);
    w.onerror = (e) => {
      if (e && e.preventDefault) e.preventDefault();
      if (worker === w) end();
      here();
    };
    w.postMessage(request);
    return id;
  }

  return { start, bump, end, current: () => job, set: (n) => (job = n) };
}

/** The preview runner: one worker answering its requests one after another, then ended. */
export function createPreviews({ spawn }) {
  let current = null;

  function stop() {
    if (current) current.terminate();
    current = null;
  }

  /** Runs the requests in order; `answer(index, cells)` gets each reply of the current worker. */
  function run(requests, answer) {
    stop();
    if (!requests.length) return;
    let w;
    try {
      w = spawn();
    } catch {
      return; // No previews.
    }
    if (!w) return;
    current = w;
    let i = 0;
    w.onmessage = (e) => {
      if (current !== w) return;
      answer(i, e.data);
      i++;
      if (i < requests.length) w.postMessage(requests[i]);
      else stop();
    };
    w.onerror = (e) => {
      if (e && e.preventDefault) e.preventDefault();
      if (current === w) stop();
    };
    w.postMessage(requests[0]);
  }

  return { run, stop, busy: () => current !== null };
}
