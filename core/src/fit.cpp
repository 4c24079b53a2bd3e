// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

Grid fitPalette(Run& run, const std::vector<int>&) { return Grid(run.n, -1); }

}  // namespace tovel
