// The flat C interface of the engine for the page's WebAssembly build. The JS glue (engine_glue.js)
// copies a request into the heap, calls these functions and turns a problem into a thrown Error.
// Every function returns 0 on success, else 1 with the problem in tovel_error().
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tovel/colour.hpp"
#include "tovel/engine.hpp"
#include "tovel/request_check.hpp"

namespace {

std::string lastError;
double labOut[3];

int fail(std::string problem) {
  lastError = std::move(problem);
  return 1;
}

std::string text(const char* p, int64_t n) { return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string(); }

template <class T>
std::vector<T> list(const T* p, int64_t n) {
  return n > 0 ? std::vector<T>(p, p + n) : std::vector<T>();
}

// Colours packed as 7 characters each ("#RRGGBB"); codes are not needed by the engine.
tovel::Palette palette(const char* hex, int64_t n) {
  tovel::Palette out(static_cast<size_t>(n > 0 ? n : 0));
  for (size_t i = 0; i < out.size(); ++i) out[i].hex.assign(hex + 7 * i, 7);
  return out;
}

// A text or a list in the heap: the address of its first element and how many there are.
struct Span {
  uint32_t at, length;
  template <class T>
  const T* as() const {
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(at));
  }
};

// A request as the glue lays it out: one 8-byte slot per field, in the order of the glue's
// `requestFields`. Texts and lists are spans; numbers, flags and sizes are doubles.
struct RequestBlock {
  Span method;
  double anime;
  Span strokes, coverage, difficulty;
  double protect, strength, maxColors;
  Span profile;
  double tolerance, w, h;
  Span data, palette, allow, dither;
  double contrast, bright, remove, clean;
};
static_assert(sizeof(RequestBlock) == 20 * 8, "one 8-byte slot per field");

tovel::Request requestOf(const RequestBlock& b) {
  tovel::Request r;
  r.method = text(b.method.as<char>(), b.method.length);
  r.anime = b.anime != 0;
  r.strokes = list(b.strokes.as<uint8_t>(), b.strokes.length);
  r.coverage = list(b.coverage.as<uint8_t>(), b.coverage.length);
  r.difficulty = text(b.difficulty.as<char>(), b.difficulty.length);
  r.protect = b.protect != 0;
  r.strength = b.strength;
  r.maxColors = static_cast<int>(b.maxColors);
  r.profile = text(b.profile.as<char>(), b.profile.length);
  r.tolerance = b.tolerance;
  r.w = static_cast<int>(b.w);
  r.h = static_cast<int>(b.h);
  r.data = list(b.data.as<uint8_t>(), b.data.length);
  r.palette = palette(b.palette.as<char>(), b.palette.length);
  r.allow = list(b.allow.as<int32_t>(), b.allow.length);
  r.dither = text(b.dither.as<char>(), b.dither.length);
  r.contrast = b.contrast;
  r.bright = b.bright;
  r.remove = b.remove != 0;
  r.clean = b.clean != 0;
  return r;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tovel_error() { return lastError.c_str(); }

// Writes L, a, b to three doubles and returns their address.
EMSCRIPTEN_KEEPALIVE double* tovel_lab(double r, double g, double b) {
  tovel::Lab c = tovel::lab(r, g, b);
  labOut[0] = c.L;
  labOut[1] = c.a;
  labOut[2] = c.b;
  return labOut;
}

EMSCRIPTEN_KEEPALIVE int tovel_nearest(const char* fromHex, int nFrom, const char* toHex, int nTo, int32_t* out) {
  tovel::Palette from = palette(fromHex, nFrom), to = palette(toHex, nTo);
  std::string bad = tovel::paletteProblem(from, "from");
  if (bad.empty()) bad = tovel::paletteProblem(to, "to");
  if (!bad.empty()) return fail(bad);
  if (to.empty()) return fail("`to` must hold at least one colour");
  std::vector<int> index = tovel::nearest(from, to);
  for (size_t i = 0; i < index.size(); ++i) out[i] = index[i];
  return 0;
}

// Fills the scalar slots of a request block with the values a request has when the field is absent,
// and leaves every text and list empty.
EMSCRIPTEN_KEEPALIVE void tovel_request_defaults(RequestBlock* block) {
  const tovel::Request absent;
  *block = RequestBlock{};
  block->anime = absent.anime;
  block->protect = absent.protect;
  block->strength = absent.strength;
  block->maxColors = absent.maxColors;
  block->tolerance = absent.tolerance;
  block->w = absent.w;
  block->h = absent.h;
  block->contrast = absent.contrast;
  block->bright = absent.bright;
  block->remove = absent.remove;
  block->clean = absent.clean;
}

// Converts the request in the block into w*h cells at out.
EMSCRIPTEN_KEEPALIVE int tovel_convert(const RequestBlock* block, int16_t* out) {
  tovel::Request r = requestOf(*block);
  std::string bad = tovel::requestProblem(r);
  if (!bad.empty()) return fail(bad);
  std::vector<int16_t> cells = tovel::convert(r);
  if (cells.size() != static_cast<size_t>(r.w) * r.h) return fail("the engine returned a grid of the wrong size");
  std::memcpy(out, cells.data(), cells.size() * sizeof(int16_t));
  return 0;
}

// Fills means (w*h*4 bytes) and, when strokes is set, coverage (w*h bytes).
EMSCRIPTEN_KEEPALIVE int tovel_area(const uint8_t* data, int dataLen, int width, int height, int w, int h,
                                    int strokes, uint8_t* means, uint8_t* coverage) {
  std::string bad = tovel::areaProblem(static_cast<size_t>(dataLen > 0 ? dataLen : 0), width, height, w, h);
  if (!bad.empty()) return fail(bad);
  tovel::AreaResult a = tovel::areaGrid(list(data, dataLen), width, height, w, h, strokes != 0);
  std::memcpy(means, a.means.data(), a.means.size());
  if (strokes) std::memcpy(coverage, a.coverage.data(), a.coverage.size());
  return 0;
}

// Changes out (w*h*4 bytes) and strokes (w*h bytes) in place.
EMSCRIPTEN_KEEPALIVE int tovel_strokes(uint8_t* out, int outLen, const uint8_t* means, int meansLen,
                                       uint8_t* strokes, int strokesLen, int w, int h) {
  auto size = [](int n) { return static_cast<size_t>(n > 0 ? n : 0); };
  std::string bad = tovel::strokesProblem(size(outLen), size(meansLen), size(strokesLen), w, h);
  if (!bad.empty()) return fail(bad);
  std::vector<uint8_t> o = list(out, outLen), m = list(means, meansLen), s = list(strokes, strokesLen);
  tovel::sampleStrokes(o, m, s, w, h);
  std::memcpy(out, o.data(), o.size());
  std::memcpy(strokes, s.data(), s.size());
  return 0;
}

}  // extern "C"
