// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

void consolidate(Grid&, const Run&) {}
void refit(Grid&, const Run&, const std::vector<int>&) {}

}  // namespace tovel
