// Area sampling of a large picture into the largest grid the page asks for.
#include <benchmark/benchmark.h>

#include <vector>

#include "tovel/engine.hpp"

namespace {

// Fills the picture from a fixed-seed generator, so every run samples the same bytes. The unsigned
// product wraps by definition, and the byte comes from bits 16 to 23 because the low bits of such
// a generator repeat quickly.
std::vector<uint8_t> picture(int width, int height) {
  std::vector<uint8_t> data(size_t(width) * height * 4);
  uint32_t seed = 12345;
  for (auto& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return data;
}

void BM_AreaGrid2048To500(benchmark::State& state) {
  const auto data = picture(2048, 2048);
  // The argument switches the dark-coverage measurement, so the two results differ by its cost.
  const bool strokes = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(tovel::areaGrid(data, 2048, 2048, 500, 500, strokes));
}
BENCHMARK(BM_AreaGrid2048To500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SampleStrokes500(benchmark::State& state) {
  // Paper with one-pixel ink lines every 24 pixels, sampled to 500 x 500.
  const int size = 2000;
  std::vector<uint8_t> data(size_t(size) * size * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 5; x < size; x += 24)
      for (int c = 0; c < 3; ++c) data[(size_t(y) * size + x) * 4 + c] = 0;
  // Four pixels make one cell across, so each line covers a quarter of its cell's width.
  const auto area = tovel::areaGrid(data, size, size, 500, 500, true);
  for (auto _ : state) {
    // Fresh copies each time, because sampleStrokes darkens out and replaces the coverage with the
    // 0/1 map.
    auto out = area.means;
    auto strokes = area.coverage;
    tovel::sampleStrokes(out, area.means, strokes, 500, 500);
    benchmark::DoNotOptimize(strokes.data());
  }
}
BENCHMARK(BM_SampleStrokes500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
