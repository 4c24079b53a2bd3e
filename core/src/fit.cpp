// Palette fitting: choose a small set of swatches that rebuilds the picture well, give every opaque
// cell its best one, then smooth boundaries and lone transition tones.
#include <algorithm>

#include "fit.hpp"
#include "passes.hpp"

namespace tovel {

double levelStrength(const Request& req) {
  if (req.difficulty == "easy") return std::max(60.0, req.strength);
  if (req.difficulty == "detail") return req.strength * 0.25;
  return req.strength;
}

Grid fitPalette(Run& run, const std::vector<int>& allow) {
  const Request& req = run.req;
  std::vector<uint8_t> mask;
  if (req.anime && req.protect) mask = animeMask(run.buf, run.n, run);

  CellColours cells = storeCellColours(run);
  if (cells.colours.empty() || allow.empty()) return Grid(run.n, -1);

  Samples samples = histogramSamples(run, cells, mask);
  double strength = levelStrength(req);
  std::vector<int> chosen = chooseSwatches(run, samples, allow, strength);
  Grid grid = assignCells(run, cells, chosen);

  CellError error{run, cells};
  if (strength != 0 || req.clean) {
    sweepBoundaries(grid, run, cells, error, mask, strength);
    resolveTransitionTones(grid, run, error, mask, strength);
  }
  if (req.difficulty == "easy") simplifyIslands(grid, run, error, mask);
  return grid;
}

}  // namespace tovel
