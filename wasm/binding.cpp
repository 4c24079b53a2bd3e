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

std::string text(const char* p, int n) { return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string(); }

template <class T>
std::vector<T> list(const T* p, int n) {
  return n > 0 ? std::vector<T>(p, p + n) : std::vector<T>();
}

// Colours packed as 7 characters each ("#RRGGBB"); codes are not needed by the engine.
tovel::Palette palette(const char* hex, int n) {
  tovel::Palette out(static_cast<size_t>(n > 0 ? n : 0));
  for (size_t i = 0; i < out.size(); ++i) out[i].hex.assign(hex + 7 * i, 7);
  return out;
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

EMSCRIPTEN_KEEPALIVE int tovel_convert(const char* method, int methodLen, int anime, const uint8_t* strokes,
                                       int strokesLen, const uint8_t* coverage, int coverageLen,
                                       const char* difficulty, int difficultyLen, int protect, double strength,
                                       int maxColors, const char* profile, int profileLen, double tolerance, int w,
                                       int h, const uint8_t* data, int dataLen, const char* paletteHex,
                                       int paletteLen, const int32_t* allow, int allowLen, const char* dither,
                                       int ditherLen, double contrast, double bright, int remove, int clean,
                                       int16_t* out) {
  tovel::Request r;
  r.method = text(method, methodLen);
  r.anime = anime != 0;
  r.strokes = list(strokes, strokesLen);
  r.coverage = list(coverage, coverageLen);
  r.difficulty = text(difficulty, difficultyLen);
  r.protect = protect != 0;
  r.strength = strength;
  r.maxColors = maxColors;
  r.profile = text(profile, profileLen);
  r.tolerance = tolerance;
  r.w = w;
  r.h = h;
  r.data = list(data, dataLen);
  r.palette = palette(paletteHex, paletteLen);
  for (int k = 0; k < allowLen; ++k) r.allow.push_back(allow[k]);
  r.dither = text(dither, ditherLen);
  r.contrast = contrast;
  r.bright = bright;
  r.remove = remove != 0;
  r.clean = clean != 0;
  std::string bad = tovel::requestProblem(r);
  if (!bad.empty()) return fail(bad);
  std::vector<int16_t> cells = tovel::convert(r);
  if (cells.size() != static_cast<size_t>(w) * h) return fail("the engine returned a grid of the wrong size");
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
