// A synthetic anime face, already reduced to w x h cells: flat fills with anti-aliased edges, thin
// dark outlines, hair, two eyes with glints, blush and a mouth line, plus the matching thin-stroke
// map. Used by the benchmarks and the tests of the easy anime chain.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tovel::fixtures {

struct AnimeFace {
  int w = 0, h = 0;
  std::vector<uint8_t> data;     // RGBA per cell
  std::vector<uint8_t> strokes;  // 1 on the outline cells
};

inline AnimeFace animeFace(int w, int h) {
  using Rgb = std::array<double, 3>;
  const Rgb sky{200, 225, 245}, skin{250, 222, 204}, hair{96, 62, 44}, ink{38, 28, 30}, iris{70, 110, 190},
      white{255, 255, 255}, blush{244, 168, 170}, mouth{150, 60, 70};
  const double line = std::max(0.6, w / 220.0);  // outline half-width in cells
  auto sq = [](double v) { return v * v; };
  // The colour at a point (x, y in 0..1 of the picture), and whether it is on an outline.
  auto at = [&](double x, double y, bool& stroke) -> Rgb {
    stroke = false;
    const double px = 1.0 / w;
    const double face = sq((x - 0.5) / 0.32) + sq((y - 0.55) / 0.38);
    const double hairTop = sq((x - 0.5) / 0.4) + sq((y - 0.42) / 0.36);
    const double ring = std::abs(face - 1) * 0.32 / (2 * px);  // about cells from the face outline
    if (ring < line) {
      stroke = true;
      return ink;
    }
    if (face < 1) {
      if (y < 0.38 + 0.05 * std::abs(x - 0.5) * 8 - 0.2 && hairTop < 1) return hair;  // fringe
      for (double ex : {0.38, 0.62}) {
        const double eye = sq((x - ex) / 0.06) + sq((y - 0.55) / 0.08);
        if (eye < 1) {
          if (sq((x - ex + 0.02) / 0.015) + sq((y - 0.52) / 0.02) < 1) return white;  // glint
          return eye < 0.45 ? ink : iris;
        }
        if (std::abs(eye - 1) * 0.06 / (2 * px) < line) {
          stroke = true;
          return ink;
        }
        if (sq((x - ex) / 0.05) + sq((y - 0.66) / 0.025) < 1) return blush;
      }
      if (std::abs(y - 0.76) < 0.6 * px && std::abs(x - 0.5) < 0.05) return mouth;
      return skin;
    }
    if (hairTop < 1) return hair;
    return sky;
  };
  AnimeFace f;
  f.w = w;
  f.h = h;
  f.data.resize(4 * static_cast<size_t>(w) * h);
  f.strokes.resize(static_cast<size_t>(w) * h);
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx) {
      // 4 x 4 samples per cell give the anti-aliased edges.
      Rgb sum{0, 0, 0};
      int strokeSamples = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          bool s = false;
          Rgb c = at((cx + (sx + 0.5) / 4) / w, (cy + (sy + 0.5) / 4) / h, s);
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
          strokeSamples += s;
        }
      const size_t i = static_cast<size_t>(cy) * w + cx;
      for (int k = 0; k < 3; ++k) f.data[4 * i + k] = static_cast<uint8_t>(sum[k] / 16 + 0.5);
      f.data[4 * i + 3] = 255;
      f.strokes[i] = strokeSamples >= 6;
    }
  return f;
}

}  // namespace tovel::fixtures
