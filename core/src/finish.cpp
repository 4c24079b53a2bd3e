// Placeholder until the pass is built.
#include "passes.hpp"

namespace tovel {

void finishAnime(Grid&, const Run&) {}

}  // namespace tovel
