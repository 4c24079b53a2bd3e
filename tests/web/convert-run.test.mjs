import { test } from "node:test";
import assert from "node:assert/strict";
import { createRunner, createPreviews } from "../../web/convert/run.js";

// A worker whose answers the test releases by hand.
function fakeWorker(log) {
  const w = {
    posted: [],
    terminated: false,
    postMessage(m) { this.posted.push(m); },
    terminate() { this.terminated = true; },
    answer(data) { if (!this.terminated) this.onmessage({ data }); },
    fail() { if (!this.terminated) this.onerror({ preventDefault() { log.push("suppressed"); } }); },
  };
  log.push(w);
  return w;
}

test("a conversion superseded by a newer one never lands", () => {
  const log = [];
  const workers = [];
  const run = createRunner({ spawn: () => { const w = fakeWorker(log); workers.push(w); return w; }, convertHere: () => "here" });
  const got = [];
  run.start({ n: 1 }, (c) => got.push(c));
  run.start({ n: 2 }, (c) => got.push(c));
  assert.equal(workers[0].terminated, true);
  workers[0].onmessage({ data: "old" }); // even a late message of the ended worker is dropped
  workers[1].answer("new");
  assert.deepEqual(got, ["new"]);
  assert.equal(run.current(), 2);
});

test("a history move makes the running answer stale, on both roads", () => {
  const log = [];
  let w;
  const run = createRunner({ spawn: () => (w = fakeWorker(log)), convertHere: () => "here" });
  const got = [];
  run.start({}, (c) => got.push(c));
  run.bump();
  w.answer("late");
  run.start({}, (c) => got.push(c));
  run.bump();
  w.fail();
  assert.deepEqual(got, []);
});

test("a failing worker falls back to the page's thread with the same request", () => {
  const log = [];
  let w;
  const seen = [];
  const run = createRunner({ spawn: () => (w = fakeWorker(log)), convertHere: (r) => (seen.push(r), "here") });
  const got = [];
  const request = { n: 7 };
  run.start(request, (c) => got.push(c));
  w.fail();
  assert.deepEqual(got, ["here"]);
  assert.equal(seen[0], request);
  assert.ok(log.includes("suppressed"));
  assert.equal(w.terminated, true);
});

test("without workers the page converts at once; a failure there installs nothing", () => {
  const got = [];
  const ok = createRunner({ spawn: () => { throw new Error("no workers"); }, convertHere: () => "here" });
  ok.start({}, (c) => got.push(c));
  assert.deepEqual(got, ["here"]);
  const bad = createRunner({ spawn: () => null, convertHere: () => { throw new Error("engine"); } });
  bad.start({}, (c) => got.push(c));
  assert.deepEqual(got, ["here"]);
});

test("previews are posted one after another and the worker ends after the last", () => {
  const log = [];
  let w;
  const p = createPreviews({ spawn: () => (w = fakeWorker(log)) });
  const got = [];
  p.run(["a", "b", "c"], (i, cells) => got.push([i, cells]));
  assert.deepEqual(w.posted, ["a"]);
  w.answer("A");
  assert.deepEqual(w.posted, ["a", "b"]);
  w.answer("B");
  w.answer("C");
  assert.deepEqual(got, [[0, "A"], [1, "B"], [2, "C"]]);
  assert.equal(w.terminated, true);
  assert.equal(p.busy(), false);
});

test("a new scout ends the running previews; an error stops them quietly", () => {
  const log = [];
  const ws = [];
  const p = createPreviews({ spawn: () => { const w = fakeWorker(log); ws.push(w); return w; } });
  const got = [];
  p.run(["a", "b"], (i, c) => got.push(c));
  p.run(["x", "y"], (i, c) => got.push(c));
  ws[0].onmessage({ data: "stale" });
  ws[1].fail();
  assert.deepEqual(got, []);
  assert.equal(ws[1].terminated, true);
});

test("a page-thread engine that is still starting installs when ready, unless overtaken", async () => {
  const got = [];
  let release;
  const ready = new Promise((r) => (release = r));
  const run = createRunner({ spawn: () => null, convertHere: (r) => ready.then(() => r.n) });
  run.start({ n: 1 }, (c) => got.push(c));
  const stale = createRunner({ spawn: () => null, convertHere: (r) => ready.then(() => r.n) });
  stale.start({ n: 2 }, (c) => got.push(c));
  stale.bump();
  release();
  await ready;
  await null;
  assert.deepEqual(got, [1]);
});

test("a conversion neither road can make reports its failure, unless it was overtaken", async () => {
  const cases = [
    // [how the page's thread fails, overtaken before the failure, failures reported]
    ["throws", false, 1],
    ["rejects", false, 1],
    ["throws", true, 0],
    ["rejects", true, 0],
  ];
  for (const [how, overtaken, reported] of cases) {
    const log = [];
    let w;
    let reject;
    const here = how === "throws" ? () => { throw new Error("engine"); } : () => new Promise((_, no) => (reject = no));
    const run = createRunner({ spawn: () => (w = fakeWorker(log)), convertHere: here });
    const got = [];
    let failures = 0;
    run.start({}, (c) => got.push(c), () => failures++);
    if (overtaken && how === "throws") run.bump();
    w.fail();
    if (how === "rejects") {
      if (overtaken) run.bump();
      reject(new Error("engine"));
      await new Promise((r) => setTimeout(r, 0));
    }
    assert.deepEqual([got, failures], [[], reported], `${how}, overtaken ${overtaken}`);
  }
});
