// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

void joinInk(Grid&, const Run&) {}
void settleIslands(Grid&, const Run&) {}
void trimNeutralShades(Grid&, const Run&) {}

}  // namespace tovel
