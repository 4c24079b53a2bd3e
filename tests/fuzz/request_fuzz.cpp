// libFuzzer target: arbitrary bytes become a conversion request (and a picture for the sampling
// functions); the engine must neither crash nor hand out a colour outside `allow`.
//
// Layout of the input: a 12-byte header of options, then the bytes that fill the picture, the
// coverage and the stroke map, taken in turn and repeated when the input runs short.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "passes.hpp"
#include "tovel/colour.hpp"
#include "tovel/engine.hpp"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t next() { return n == 0 ? 0 : p[at++ % n]; }
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void fuzzConvert(Bytes& in) {
  static const char* kMethods[4] = {"cartoon", "photo", "strong", "raw"};
  static const char* kLevels[3] = {"", "easy", "detail"};
  static const char* kDithers[3] = {"", "fs", "at"};
  static const char* kProfiles[3] = {"", "face", "pet"};
  tovel::Request r;
  const uint8_t flags = in.next(), kinds = in.next();
  r.method = kMethods[flags >> 6];
  r.anime = flags & 1;
  r.protect = flags & 2;
  r.remove = flags & 4;
  r.clean = flags & 8;
  r.difficulty = kLevels[(kinds & 3) % 3];
  r.dither = kDithers[((kinds >> 2) & 3) % 3];
  r.profile = kProfiles[((kinds >> 4) & 3) % 3];
  r.w = 1 + in.next() % 40;
  r.h = 1 + in.next() % 40;
  r.strength = in.next() % 101;
  r.maxColors = in.next() % 40;
  r.tolerance = 5 + in.next() % 116;
  r.contrast = -70 + in.next() % 171;
  r.bright = -90 + in.next() % 181;
  const auto& tables = tovel::builtinTables();
  r.palette = tables[in.next() % tables.size()].second;
  // Every step-th swatch from offset: from one colour up to the whole table.
  const int step = 1 + in.next() % 64, offset = in.next() % step;
  for (int i = offset; i < static_cast<int>(r.palette.size()); i += step) r.allow.push_back(i);
  const size_t n = static_cast<size_t>(r.w) * r.h;
  r.data.resize(4 * n);
  for (auto& b : r.data) b = in.next();
  if (flags & 16) {
    r.coverage.resize(4 * n);
    for (auto& b : r.coverage) b = in.next();
  }
  if (flags & 32) {
    r.strokes.resize(n);
    for (auto& b : r.strokes) b = in.next() & 1;
  }
  const std::vector<int16_t> cells = tovel::convert(r);
  if (cells.size() != n) fail("convert: wrong number of cells");
  std::vector<uint8_t> allowed(r.palette.size(), 0);
  for (int a : r.allow) allowed[a] = 1;
  // The mono guard may narrow allow, never widen it.
  for (int16_t c : cells)
    if (c < -1 || c >= static_cast<int>(allowed.size()) || (c >= 0 && !allowed[c])) fail("convert: cell outside allow");
}

// The line-art passes on an arbitrary grid: none may empty or fill a cell or bring in a colour
// the grid did not hold.
void fuzzLineArt(Bytes& in) {
  tovel::Request r;
  const uint8_t flags = in.next();
  r.protect = flags & 1;
  r.contrast = -70 + in.next() % 171;
  r.bright = -90 + in.next() % 181;
  r.w = 1 + in.next() % 24;
  r.h = 1 + in.next() % 24;
  const int colours = 1 + in.next() % 12;
  tovel::Run run(r);
  run.w = r.w, run.h = r.h, run.n = r.w * r.h;
  for (int c = 0; c < colours; ++c) run.rgb.push_back({in.next(), in.next(), in.next()});
  tovel::Grid g(run.n);
  for (auto& c : g) c = static_cast<int16_t>(in.next() % (colours + 1)) - 1;
  r.data.resize(4 * static_cast<size_t>(run.n));
  for (auto& b : r.data) b = in.next();
  if (flags & 2) {
    r.strokes.resize(run.n);
    for (auto& b : r.strokes) b = in.next() & 1;
  }
  run.source = &r.data;
  const tovel::Grid before = g;
  std::vector<uint8_t> held(colours, 0);
  for (int16_t c : g)
    if (c >= 0) held[c] = 1;
  void (*const passes[4])(tovel::Grid&, const tovel::Run&) = {tovel::joinInk, tovel::settleIslands,
                                                             tovel::trimNeutralShades, tovel::finishAnime};
  for (auto pass : passes) {
    pass(g, run);
    for (int i = 0; i < run.n; ++i) {
      if ((g[i] < 0) != (before[i] < 0)) fail("line art: a cell was emptied or filled");
      if (g[i] >= 0 && !held[g[i]]) fail("line art: a colour the grid did not hold");
    }
  }
}

#ifdef TOVEL_FUZZ_SAMPLING
void fuzzSampling(Bytes& in) {
  const int width = 1 + in.next() % 64, height = 1 + in.next() % 64;
  const int w = 1 + in.next() % 32, h = 1 + in.next() % 32;
  const bool strokes = in.next() & 1;
  std::vector<uint8_t> data(4 * static_cast<size_t>(width) * height);
  for (auto& b : data) b = in.next();
  tovel::AreaResult a;
  try {
    a = tovel::areaGrid(data, width, height, w, h, strokes);
  } catch (const std::invalid_argument&) {
    return;
  }
  const size_t n = static_cast<size_t>(w) * h;
  if (a.means.size() != 4 * n) fail("areaGrid: wrong number of means");
  if (!strokes) return;
  if (a.coverage.size() != n) fail("areaGrid: wrong coverage size");
  std::vector<uint8_t> out(4 * n);
  for (auto& b : out) b = in.next();
  std::vector<uint8_t> map = a.coverage;
  tovel::sampleStrokes(out, a.means, map, w, h);
  for (uint8_t m : map)
    if (m > 1) fail("sampleStrokes: map value other than 0 or 1");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Bytes in{data + 1, size - 1};
  if (data[0] & 2) {
    fuzzLineArt(in);
    return 0;
  }
#ifdef TOVEL_FUZZ_SAMPLING
  if (data[0] & 1) {
    fuzzSampling(in);
    return 0;
  }
#endif
  fuzzConvert(in);
  return 0;
}
