import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { workerRule } from "../../web/offline/rule.js";
import { editorVersion } from "../../web/about/texts.js";
import { detect } from "../../web/src/env.js";

const android = "Mozilla/5.0 (Linux; Android 14) Mobile";
const bridge = { call() {} };

test("which worker rule runs where the page runs", () => {
  const cases = [
    // window objects, path, platform offers workers, rule
    [{}, "/", true, "register"],
    [{}, "/_tovel/", true, "register"],
    [{}, "/", false, "none"],
    [{ TovelAndroid: {}, ua: android }, "/", true, "register"],
    [{ nativeBridge: bridge }, "/", true, "none"],
    [{ nativeBridge: bridge }, "/_tovel/", true, "none"],
    [{ nativeBridge: bridge, ua: android }, "/", true, "none"],
    [{ nativeBridge: bridge, ua: android }, "/_tovel/index.html", true, "remove"],
    [{ nativeBridge: bridge, ua: android }, "/_tovel", true, "none"],
    [{ nativeBridge: bridge, ua: android }, "/_tovel/", false, "none"],
    // A bridge without a call is no bridge: the older client's web road.
    [{ nativeBridge: {}, TovelAndroid: {}, ua: android }, "/_tovel/", true, "register"],
  ];
  for (const [{ ua = "Mozilla/5.0 (X11; Linux x86_64)", ...objects }, path, offers, rule] of cases) {
    const env = detect({ ...objects, navigator: { userAgent: ua } });
    assert.equal(workerRule(env, path, offers), rule, JSON.stringify([objects, ua, path, offers]));
  }
});

test("the editor's version is the page package's", () => {
  assert.equal(editorVersion, createRequire(import.meta.url)("../../package.json").version);
});
