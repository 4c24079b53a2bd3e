// The conversion driver: per-run data, pre-passes, the route choice and the order of the passes.
#include <stdexcept>
#include <string>

#include "driver.hpp"
#include "oklab.hpp"
#include "passes.hpp"
#include "prepass.hpp"
#include "stores.hpp"
#include "tovel/request_check.hpp"

namespace tovel {

namespace {

int spread(int r, int g, int b) {
  int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
  return hi - lo;
}

// The engine trusts its callers, but never reads outside the request's lists.
void checkShape(const Request& req) {
  std::string problem = shapeProblem(req);
  if (!problem.empty()) throw std::invalid_argument(problem);
}

Grid fittingRoute(Run& run) {
  const Request& req = run.req;
  std::vector<int> allow = req.allow;
  bool mono = false;
  if (req.method == "cartoon" && req.difficulty == "easy") {
    mono = isMono(run);
    if (mono) allow = monoAllow(run, allow);
  }
  Grid result = fitPalette(run, allow);
  if (req.difficulty != "easy" || !(req.anime || mono)) return result;
  if (req.protect && (req.maxColors <= 0 || req.maxColors >= 2) && paperInk(result, run, allow)) return result;
  if (mono && denseInk(result, run, allow)) return result;
  if (!req.anime) return result;
  joinInk(result, run);
  settleIslands(result, run);
  trimNeutralShades(result, run);
  finishAnime(result, run);
  consolidate(result, run);
  refit(result, run, allow);
  return result;
}

}  // namespace

void setUp(Run& run) {
  const Request& req = run.req;
  run.w = req.w;
  run.h = req.h;
  run.n = req.w * req.h;
  run.rgb.reserve(req.palette.size());
  run.labs.reserve(req.palette.size());
  // The decoding of every byte once, when the palette is long enough for that to save time.
  std::vector<double> linear;
  if (req.palette.size() > 100)
    for (int v = 0; v < 256; ++v) linear.push_back(srgbDecode(v));
  for (const Swatch& s : req.palette) {
    std::array<int, 3> c{0, 0, 0};
    if (!parseHex(s.hex, c)) c = {0, 0, 0};
    run.rgb.push_back(c);
    run.labs.push_back(linear.empty() ? lab(c[0], c[1], c[2]) : labFromLinear(linear[c[0]], linear[c[1]], linear[c[2]]));
  }
  run.buf.resize(req.data.size());
  for (size_t k = 0; k < req.data.size(); ++k) run.buf[k] = storeF32(req.data[k]);
  run.source = req.coverage.empty() ? &req.data : &req.coverage;
}

bool takesFittingRoute(const Request& req) {
  if (!req.dither.empty() || req.allow.empty()) return false;
  if (req.method == "photo") return true;
  if (req.method == "cartoon" && (req.anime || req.maxColors > 0 || !req.difficulty.empty())) return true;
  return !req.difficulty.empty() && req.method != "raw";
}

// A neutral picture: no opaque cell of the pass source has a channel spread above 6.
bool isMono(const Run& run) {
  const std::vector<uint8_t>& src = *run.source;
  for (int i = 0; i < run.n; ++i)
    if (src[4 * i + 3] >= opaqueAlpha && spread(src[4 * i], src[4 * i + 1], src[4 * i + 2]) > 6) return false;
  return true;
}

// The neutrals of allow when they hold both a dark (< 80) and a light (> 225) one, else allow.
std::vector<int> monoAllow(const Run& run, const std::vector<int>& allow) {
  std::vector<int> neutrals;
  bool dark = false, light = false;
  for (int id : allow) {
    const auto& c = run.rgb[id];
    if (spread(c[0], c[1], c[2]) > 12) continue;
    neutrals.push_back(id);
    int hi = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
    int lo = c[0] < c[1] ? (c[0] < c[2] ? c[0] : c[2]) : (c[1] < c[2] ? c[1] : c[2]);
    if (hi < 80) dark = true;
    if (lo > 225) light = true;
  }
  return dark && light ? neutrals : allow;
}

std::vector<int16_t> convert(const Request& request) {
  checkShape(request);
  Run run(request);
  setUp(run);
  if (request.remove) removeBackground(run);
  if (request.profile == "face" || request.profile == "pet") profilePass(run);
  if (takesFittingRoute(request)) return fittingRoute(run);
  Grid grid(run.n, -1);
  directRoute(run, grid);
  return grid;
}

}  // namespace tovel
