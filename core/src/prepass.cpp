// Background removal and the face/pet profile pass.
#include "prepass.hpp"

#include <cmath>

#include "stores.hpp"

namespace tovel {

namespace {

constexpr int kSeedAlpha = 100;

}  // namespace

double rgbDistance(const std::vector<uint8_t>& data, int i, int j) {
  double dr = data[4 * i] - data[4 * j], dg = data[4 * i + 1] - data[4 * j + 1];
  double db = data[4 * i + 2] - data[4 * j + 2];
  return std::sqrt(dr * dr + dg * dg + db * db);
}

void removeBackground(Run& run) {
  const std::vector<uint8_t>& data = run.req.data;
  const double tolerance = run.req.tolerance;
  const int w = run.w, n = run.n;
  const int corners[4] = {0, w - 1, w * (run.h - 1), n - 1};
  auto opaque = [&](int i) { return data[4 * i + 3] >= opaqueAlpha; };

  // A corner seeds a flood when it is opaque and matches another opaque corner: a corner that
  // matches none is probably the subject reaching the edge.
  std::vector<int> seeds;
  for (int c : corners) {
    if (!opaque(c)) continue;
    for (int o : corners)
      if (o != c && opaque(o) && rgbDistance(data, c, o) <= tolerance) {
        seeds.push_back(c);
        break;
      }
  }
  if (seeds.empty()) seeds.assign(corners, corners + 4);

  std::vector<uint8_t> visited(n, 0);
  std::vector<int> stack;
  for (int seed : seeds) {
    if (data[4 * seed + 3] < kSeedAlpha) continue;
    stack.assign(1, seed);
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      if (visited[i] || rgbDistance(data, i, seed) > tolerance) continue;
      visited[i] = 1;
      run.buf[4 * i + 3] = 0;
      run.each(i, [&](int j) { stack.push_back(j); });
    }
  }
}

void profilePass(Run& run) {
  const std::string& profile = run.req.profile;
  const bool face = profile == "face";
  if (!face && profile != "pet") return;
  const double reach = face ? 48 : 150;
  const double pull = face ? 0.55 : -0.42;
  const std::vector<uint8_t>& data = run.req.data;
  std::vector<float>& buf = run.buf;
  // Reads only data and buf's alpha, writes only buf's colours: the cell order does not matter.
  for (int i = 0; i < run.n; ++i) {
    if (buf[4 * i + 3] < opaqueAlpha) continue;
    double sum[3] = {0, 0, 0};
    int count = 0;
    run.each(i, [&](int j) {
      if (buf[4 * j + 3] < opaqueAlpha || rgbDistance(data, i, j) > reach) return;
      for (int k = 0; k < 3; ++k) sum[k] += data[4 * j + k];
      ++count;
    });
    if (count == 0) continue;
    for (int k = 0; k < 3; ++k)
      buf[4 * i + k] = storeF32(buf[4 * i + k] + (sum[k] / count - data[4 * i + k]) * pull);
  }
}

}  // namespace tovel
