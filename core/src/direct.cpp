// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

void directRoute(Run&, Grid&) {}

}  // namespace tovel
