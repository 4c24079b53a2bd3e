// sRGB to Oklab and nearest-colour mapping.
#include "tovel/colour.hpp"

namespace tovel {

const Palette* builtinTable(std::string_view key) {
  for (const auto& [k, p] : builtinTables())
    if (k == key) return &p;
  return nullptr;
}

}  // namespace tovel
