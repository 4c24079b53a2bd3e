// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

bool paperInk(Grid&, const Run&, const std::vector<int>&) { return false; }
bool denseInk(Grid&, const Run&, const std::vector<int>&) { return false; }

}  // namespace tovel
