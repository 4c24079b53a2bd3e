// The conversion driver: per-run data, pre-passes and the order of the passes.
#include "passes.hpp"

namespace tovel {

std::vector<int16_t> convert(const Request& request) {
  return Grid(static_cast<size_t>(request.w) * request.h, -1);
}

}  // namespace tovel
