// The per-run data every pass of one conversion shares.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/engine.hpp"

namespace tovel {

using Grid = std::vector<int16_t>;

// A cell is opaque when its alpha is at least this.
inline constexpr int opaqueAlpha = 110;

struct Run {
  const Request& req;
  int w = 0, h = 0;
  int n = 0;                              // w * h
  std::vector<std::array<int, 3>> rgb;    // per palette index
  std::vector<Lab> labs;                  // per palette index
  std::vector<float> buf;                 // working image, RGBA per cell, float32 stores
  const std::vector<uint8_t>* source = nullptr;  // coverage when given, else data

  explicit Run(const Request& r) : req(r) {}

  // Brightness and contrast of one channel value, clamped to 0-255, not rounded.
  double adj(double x) const {
    double v = (x - 128) * (1 + req.contrast / 100) + 128 + req.bright;
    return v < 0 ? 0 : (v > 255 ? 255 : v);
  }

  // The in-bounds 4-neighbours of cell i: left, right, up, down.
  template <class Visit>
  void each(int i, Visit&& visit) const {
    if (i % w != 0) visit(i - 1);
    if (i % w < w - 1) visit(i + 1);
    if (i >= w) visit(i - w);
    if (i < w * (h - 1)) visit(i + w);
  }
};

}  // namespace tovel
