// Small requests for the engine's tests.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tovel/engine.hpp"

namespace fixtures {

using Rgba = std::array<int, 4>;

// A request of w x h cells from row-major RGBA cells, with the given palette and all of it allowed.
inline tovel::Request request(int w, int h, const std::vector<Rgba>& cells, const std::vector<std::string>& hexes,
                              const std::string& method = "raw") {
  tovel::Request r;
  r.w = w;
  r.h = h;
  r.method = method;
  for (const Rgba& c : cells)
    for (int v : c) r.data.push_back(static_cast<uint8_t>(v));
  for (size_t i = 0; i < hexes.size(); ++i) {
    r.palette.push_back({"C" + std::to_string(i), hexes[i]});
    r.allow.push_back(static_cast<int>(i));
  }
  return r;
}

// w x h cells of one colour.
inline std::vector<Rgba> fill(int w, int h, Rgba c) { return std::vector<Rgba>(static_cast<size_t>(w) * h, c); }

inline std::vector<int16_t> cells(std::initializer_list<int> v) { return std::vector<int16_t>(v.begin(), v.end()); }

}  // namespace fixtures
