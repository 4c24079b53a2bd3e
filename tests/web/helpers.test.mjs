import { test } from "node:test";
import assert from "node:assert/strict";
import { detect } from "../../web/src/env.js";
import { fillSpan, spanOffset } from "../../web/src/fill.js";
import { esc, fieldMarkup, svgOf } from "../../web/src/markup.js";
import { ownIcons } from "../../web/src/own-icons.js";

test("slider fill spans", () => {
  const cases = [
    [-90, 90, 0, [0.5, 0.5]], // crosses zero, at zero: nothing
    [-90, 90, 45, [0.5, 0.75]], // the middle to three quarters
    [-90, 90, -90, [0, 0.5]],
    [5, 120, 62.5, [-1, 0.5]], // from the left end
    [0, 100, 30, [-1, 0.3]], // zero is the minimum, not crossed
  ];
  for (const [min, max, v, want] of cases) assert.deepEqual(fillSpan(min, max, v), want, `${min}…${max} at ${v}`);
  assert.equal(spanOffset(222, 0), 11);
  assert.equal(spanOffset(222, 1), 211);
  assert.ok(spanOffset(222, -1) < 0);
});

test("icon drawings carry every attribute but key, escaped", () => {
  const svg = svgOf([["circle", { cx: "12", cy: "12", r: "3", key: "k1" }], ["path", { d: 'M1 1"x' }]]);
  assert.match(svg, /^<svg [^>]*viewBox="0 0 24 24"[^>]*fill="none"[^>]*stroke="currentColor"/);
  assert.match(svg, /stroke-width="1.85" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"/);
  assert.match(svg, /<circle cx="12" cy="12" r="3"\/>/);
  assert.match(svg, /<path d="M1 1&quot;x"\/>/);
  assert.doesNotMatch(svg, /key=/);
  assert.deepEqual(ownIcons.Type, [["path", { d: "M5 6h14M12 6v13" }]]);
  assert.deepEqual(ownIcons.Qr, [["path", { d: "M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2M20 14v6h-6v-2" }]]);
});

test("a number field is labelled, required and bounded; its title goes in as text", () => {
  const html = fieldMarkup("plate", "<b>每板</b>", 52, 10, 160);
  assert.match(html, /<span>&lt;b&gt;每板&lt;\/b&gt;<\/span>/);
  assert.match(html, /<input type="number" id="plate" value="52" min="10" max="160" step="1" required>/);
  assert.match(fieldMarkup("d", "直径", 2.6, 1, 10, 0.01), /step="0.01"/);
  assert.equal(esc(`a&<>"'`), "a&amp;&lt;&gt;&quot;&#39;");
});

test("the environment from the host's objects and the user agent", () => {
  const bridge = { call() {} };
  const desk = "Mozilla/5.0 (X11; Linux x86_64)";
  const droid = "Mozilla/5.0 (Linux; ANDROID 14)";
  const cases = [
    [{ nativeBridge: bridge }, desk, [true, false, true, false]],
    [{ nativeBridge: bridge }, droid, [true, true, false, true]],
    [{ TovelAndroid: {} }, droid, [false, false, false, true]],
    [{ TovelAndroid: {} }, desk, [false, false, false, true]],
    [{ nativeBridge: {}, TovelAndroid: {} }, droid, [false, false, false, true]], // no usable call
    [{}, droid, [false, false, false, false]],
    [{}, desk, [false, false, false, false]],
  ];
  for (const [objects, ua, want] of cases) {
    const f = detect({ ...objects, navigator: { userAgent: ua } });
    assert.deepEqual([f.native, f.bridgeAndroid, f.desktop, f.android], want, JSON.stringify(objects) + ua);
  }
});
