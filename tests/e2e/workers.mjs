// A watch on the page's engine workers, installed before the page's scripts run: every request posted
// to a worker is recorded with the worker's number, and while `__hold` is set the workers' answers are
// kept back until `__release()`. An answer of a worker that was ended in the meantime is discarded, as
// the browser would.
export function watchWorkers() {
  const Real = window.Worker;
  window.__posted = [];
  window.__held = [];
  window.__hold = false;
  let count = 0;
  window.__release = () => {
    const held = window.__held.splice(0);
    for (const deliver of held) deliver();
  };
  window.Worker = class {
    constructor(url) {
      this.id = ++count;
      this.dead = false;
      this.real = new Real(url);
      this.real.onmessage = (e) => {
        const deliver = () => !this.dead && this.onmessage && this.onmessage(e);
        if (window.__hold) window.__held.push(deliver);
        else deliver();
      };
      this.real.onerror = (e) => this.onerror && this.onerror(e);
    }
    postMessage(m) {
      window.__posted.push({ worker: this.id, request: m });
      this.real.postMessage(m);
    }
    terminate() {
      this.dead = true;
      this.real.terminate();
    }
  };
}

/** The requests posted so far, with their data reduced to its length. */
export async function posted(page) {
  return page.evaluate(() =>
    window.__posted.map(({ worker, request }) => ({
      worker,
      ...request,
      data: request.data.length,
      palette: request.palette.length,
      strokes: request.strokes ? request.strokes.length : undefined,
      coverage: request.coverage ? request.coverage.length : undefined,
    })),
  );
}
