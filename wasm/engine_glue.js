// The page's engine: the conversion engine compiled to WebAssembly with this glue around it.
//
// As a plain <script> it defines the page-wide functions
//   lab(r, g, b)            -> [L, a, b]
//   nearest(from, to)       -> list of indices into `to` (both lists of [code, hex])
//   convert(request)        -> Int16Array of w*h cells, -1 empty, else a palette index
//   areaGrid(data, width, height, w, h, strokes)
//                           -> Uint8ClampedArray of the w*h*4 area means; when `strokes` (a list of w*h
//                              bytes) is given, the dark coverage is written into it
//   sampleStrokes(out, means, strokes, w, h)
//                           -> nothing; darkens `out` (w*h*4 bytes) in place and turns the coverage in
//                              `strokes` (w*h bytes) into the stroke map
// Lists may be plain arrays or typed arrays; lists that are changed are written back in place.
// and the promise `engineReady`, which resolves once they can be called (it rejects when the
// WebAssembly cannot be instantiated). Every problem is thrown as an Error with a one-line text.
// As a Worker it answers each message (a ConversionRequest) with one message holding the cells
// (an Int16Array); a failure, a failed instantiation included, is thrown so that it reaches the page
// as the worker's error event. Under node, require() gives the same functions and `engineReady`.
var engineModule = null;
var engineReady = createEngineModule({}).then(function (m) {
  engineModule = m;
  return true;
}, function (e) {
  throw new Error('the engine could not start: ' + ((e && e.message) || e));
});
// Those who never wait for the engine must not see an unhandled rejection; waiters still see it.
engineReady.catch(function () {});

function ready() {
  if (!engineModule) throw new Error('the engine is not ready yet (wait for engineReady)');
  return engineModule;
}

// Heap blocks of one call, freed together. A C++ exception unwinds through the wasm frames without
// resetting the stack pointer, so the arena puts it back too.
function Arena(m) {
  this.m = m;
  this.blocks = [];
  this.stack = m.stackSave();
}
Arena.prototype.alloc = function (bytes) {
  var p = this.m._malloc(bytes > 0 ? bytes : 1);
  if (!p) throw new Error('the engine is out of memory');
  this.blocks.push(p);
  return p;
};
Arena.prototype.free = function () {
  this.m.stackRestore(this.stack);
  for (var i = 0; i < this.blocks.length; i++) this.m._free(this.blocks[i]);
  this.blocks = [];
};
Arena.prototype.text = function (s) {
  var n = this.m.lengthBytesUTF8(s);
  var p = this.alloc(n + 1);
  this.m.stringToUTF8(s, p, n + 1);
  return [p, n];
};
Arena.prototype.bytes = function (list) {
  var p = this.alloc(list.length);
  this.m.HEAPU8.set(list, p);
  return p;
};
Arena.prototype.ints = function (list) {
  var p = this.alloc(list.length * 4);
  this.m.HEAP32.set(list, p >> 2);
  return p;
};
Arena.prototype.palette = function (hexes) {
  var p = this.alloc(hexes.length * 7), heap = this.m.HEAPU8;
  for (var i = 0; i < hexes.length; i++)
    for (var k = 0; k < 7; k++) heap[p + 7 * i + k] = hexes[i].charCodeAt(k);
  return p;
};

function field(name) {
  return '`' + name + '`';
}
function given(v) {
  return v !== undefined && v !== null;
}
function isList(v) {
  return Array.isArray(v) || (ArrayBuffer.isView(v) && !(v instanceof DataView));
}

function text(v, name) {
  if (typeof v !== 'string') throw new Error(field(name) + ' must be a text');
  return v;
}
function flag(v, name) {
  if (typeof v !== 'boolean') throw new Error(field(name) + ' must be true or false');
  return v;
}
function number(v, name) {
  if (typeof v !== 'number') throw new Error(field(name) + ' must be a number');
  return v;
}
function count(v, name) {
  if (!Number.isInteger(v) || v < 0 || v > 2147483647) throw new Error(field(name) + ' must be an integer of at least 0');
  return v;
}
function side(v, name) {
  if (!Number.isInteger(v) || v < 1 || v > 500) throw new Error(field(name) + ' must be an integer from 1 to 500');
  return v;
}
// A list of bytes; typed byte arrays are taken as they are, other lists are checked value by value.
function byteList(v, name) {
  if (!isList(v)) throw new Error(field(name) + ' must be a list of bytes');
  if (v instanceof Uint8Array || v instanceof Uint8ClampedArray) return v;
  for (var k = 0; k < v.length; k++)
    if ((v[k] & 255) !== v[k]) throw new Error('`' + name + '[' + k + ']` must be an integer from 0 to 255');
  return v;
}
function intList(v, name) {
  if (!isList(v)) throw new Error(field(name) + ' must be a list of integers');
  for (var k = 0; k < v.length; k++)
    if (!Number.isInteger(v[k]) || (v[k] | 0) !== v[k])
      throw new Error('`' + name + '[' + k + ']` must be an integer');
  return v;
}
// The colours of a list of [code, hex] pairs; the engine checks the digits. A custom kit's swatch may
// carry further elements after its code and colour, which the engine does not read.
function hexList(list, name) {
  if (!Array.isArray(list)) throw new Error(field(name) + ' must be a list of [code, hex] pairs');
  var out = [];
  for (var k = 0; k < list.length; k++) {
    var pair = list[k];
    if (!Array.isArray(pair) || pair.length < 2 || typeof pair[0] !== 'string' || typeof pair[1] !== 'string')
      throw new Error('`' + name + '[' + k + ']` must be a [code, hex] pair of texts');
    if (!/^#[\x21-\x7e]{6}$/.test(pair[1])) throw new Error('`' + name + '[' + k + ']` colour is not of the form #RRGGBB');
    out.push(pair[1]);
  }
  return out;
}
// A C++ exception reaches JS as a bare number; give the caller an Error with a text.
function asError(e) {
  return e instanceof Error ? e : new Error('the engine failed (C++ exception ' + e + ')');
}
function check(m, status) {
  if (status !== 0) throw new Error(m.UTF8ToString(m._tovel_error()));
}

function lab(r, g, b) {
  var m = ready();
  var names = ['R', 'G', 'B'], values = [r, g, b];
  for (var i = 0; i < 3; i++)
    if (typeof values[i] !== 'number' || !(values[i] >= 0 && values[i] <= 255))
      throw new Error(names[i] + ' must be a number from 0 to 255');
  var p = m._tovel_lab(r, g, b) >> 3;
  return [m.HEAPF64[p], m.HEAPF64[p + 1], m.HEAPF64[p + 2]];
}

function nearest(from, to) {
  var m = ready();
  var fromHex = hexList(from, 'from'), toHex = hexList(to, 'to');
  var arena = new Arena(m);
  try {
    var f = arena.palette(fromHex), t = arena.palette(toHex), out = arena.alloc(fromHex.length * 4);
    check(m, m._tovel_nearest(f, fromHex.length, t, toHex.length, out));
    return Array.from(m.HEAP32.subarray(out >> 2, (out >> 2) + fromHex.length));
  } catch (e) {
    throw asError(e);
  } finally {
    arena.free();
  }
}

// How each kind of request field is checked (with the native harness's texts) and put into its
// 8-byte slot of the binding's request block: a number or flag as a double, a text or list copied
// into the heap with its address and length in the slot.
function putNumber(arena, slot, v) {
  arena.m.HEAPF64[slot >> 3] = Number(v);
}
function putSpan(arena, slot, at, length) {
  arena.m.HEAPU32[slot >> 2] = at;
  arena.m.HEAPU32[(slot >> 2) + 1] = length;
}
var fieldKinds = {
  text: { check: text, put: function (a, slot, v) { var t = a.text(v); putSpan(a, slot, t[0], t[1]); } },
  flag: { check: flag, put: putNumber },
  number: { check: number, put: putNumber },
  count: { check: count, put: putNumber },
  side: { check: side, put: putNumber },
  bytes: { check: byteList, put: function (a, slot, v) { putSpan(a, slot, a.bytes(v), v.length); } },
  ints: { check: intList, put: function (a, slot, v) { putSpan(a, slot, a.ints(v), v.length); } },
  palette: { check: hexList, put: function (a, slot, v) { putSpan(a, slot, a.palette(v), v.length); } },
};
// The fields of a request: name, kind, required. Read in the order the native harness reads them, so
// both name the same first problem; the order is also that of the slots of the binding's request
// block. An absent field keeps the engine's own value (tovel_request_defaults).
var requestFields = [
  ['method', 'text'], ['anime', 'flag'], ['strokes', 'bytes'], ['coverage', 'bytes'], ['difficulty', 'text'],
  ['protect', 'flag'], ['strength', 'number'], ['maxColors', 'count'], ['profile', 'text'],
  ['tolerance', 'number'], ['w', 'side', true], ['h', 'side', true], ['data', 'bytes', true],
  ['palette', 'palette', true], ['allow', 'ints', true], ['dither', 'text'], ['contrast', 'number', true],
  ['bright', 'number', true], ['remove', 'flag'], ['clean', 'flag'],
];

function convert(req) {
  var m = ready();
  if (typeof req !== 'object' || req === null || Array.isArray(req)) throw new Error('the request must be a JSON object');
  var values = requestFields.map(function (f) {
    var v = req[f[0]];
    if (given(v)) return fieldKinds[f[1]].check(v, f[0]);
    if (f[2]) throw new Error('missing required field ' + field(f[0]));
    return undefined;
  });
  var cells = req.w * req.h;
  var arena = new Arena(m);
  try {
    var block = arena.alloc(8 * requestFields.length), out = arena.alloc(2 * cells);
    m._tovel_request_defaults(block);
    values.forEach(function (v, k) {
      if (v !== undefined) fieldKinds[requestFields[k][1]].put(arena, block + 8 * k, v);
    });
    check(m, m._tovel_convert(block, out));
    return m.HEAP16.slice(out >> 1, (out >> 1) + cells);
  } catch (e) {
    throw asError(e);
  } finally {
    arena.free();
  }
}

function intArg(v, name, lo, hi) {
  if (!Number.isInteger(v) || v < lo || v > hi)
    throw new Error(field(name) + ' must be an integer from ' + lo + ' to ' + hi);
  return v;
}
function copyBack(list, heap, p) {
  if (ArrayBuffer.isView(list)) list.set(heap.subarray(p, p + list.length));
  else for (var k = 0; k < list.length; k++) list[k] = heap[p + k];
}

function areaGrid(data, width, height, w, h, strokes) {
  var m = ready();
  data = byteList(data, 'data');
  intArg(width, 'width', 1, 16777216);
  intArg(height, 'height', 1, 16777216);
  intArg(w, 'w', 1, 500);
  intArg(h, 'h', 1, 500);
  var measure = given(strokes);
  if (measure && !isList(strokes)) throw new Error('`strokes` must be a list of bytes');
  if (measure && strokes.length !== w * h)
    throw new Error('`strokes` must hold ' + w * h + ' bytes (w*h), not ' + strokes.length);
  var arena = new Arena(m);
  try {
    var pData = arena.bytes(data), pMeans = arena.alloc(w * h * 4), pCov = arena.alloc(w * h);
    check(m, m._tovel_area(pData, data.length, width, height, w, h, measure, pMeans, pCov));
    if (measure) copyBack(strokes, m.HEAPU8, pCov);
    return new Uint8ClampedArray(m.HEAPU8.subarray(pMeans, pMeans + w * h * 4));
  } catch (e) {
    throw asError(e);
  } finally {
    arena.free();
  }
}

function sampleStrokes(out, means, strokes, w, h) {
  var m = ready();
  out = byteList(out, 'out');
  means = byteList(means, 'means');
  strokes = byteList(strokes, 'strokes');
  intArg(w, 'w', 1, 500);
  intArg(h, 'h', 1, 500);
  var arena = new Arena(m);
  try {
    var pOut = arena.bytes(out), pMeans = arena.bytes(means), pStrokes = arena.bytes(strokes);
    check(m, m._tovel_strokes(pOut, out.length, pMeans, means.length, pStrokes, strokes.length, w, h));
    copyBack(out, m.HEAPU8, pOut);
    copyBack(strokes, m.HEAPU8, pStrokes);
  } catch (e) {
    throw asError(e);
  } finally {
    arena.free();
  }
}

var engineApi = {
  lab: lab, nearest: nearest, convert: convert, areaGrid: areaGrid, sampleStrokes: sampleStrokes,
  engineReady: engineReady
};

var onNode = typeof module === 'object' && module.exports && typeof process === 'object' && !!(process.versions && process.versions.node);
var inWorker = !onNode && typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;

if (onNode) {
  module.exports = engineApi;
} else if (inWorker) {
  // Requests that arrive before the engine is ready wait in order and are then answered one per
  // task, so that a failure, thrown from its task, still becomes the worker's error event and the
  // later requests are still answered in order. A failed start fails every request the same way.
  var waiting = [];
  var startFailure = null;
  var answer = function (req) {
    if (startFailure) throw startFailure;
    var cells = convert(req);
    self.postMessage(cells, [cells.buffer]);
  };
  var drain = function () {
    if (!waiting.length) {
      waiting = null;
      return;
    }
    var req = waiting.shift();
    setTimeout(function () {
      drain();
      answer(req);
    });
  };
  engineReady.then(drain, function (e) {
    startFailure = e;
    drain();
  });
  self.onmessage = function (event) {
    if (waiting) waiting.push(event.data);
    else answer(event.data);
  };
} else {
  var page = typeof globalThis !== 'undefined' ? globalThis : self;
  for (var name in engineApi) page[name] = engineApi[name];
}
