// The ink-drawing paths and the late clean-ups on a 500 x 500 drawing, on a fitted grid.
#include <benchmark/benchmark.h>

#include <vector>

#include "passes.hpp"

namespace {

// Black hatching (one-cell lines every fourth column and every ninth row) and a grey band on white.
struct Drawing {
  tovel::Request req;
  tovel::Run run{req};
  tovel::Grid grid;
  std::vector<int> allow;

  explicit Drawing(int size) {
    req.w = req.h = run.w = run.h = size;
    run.n = size * size;
    for (int v : {255, 0, 128, 200, 60}) run.rgb.push_back({v, v, v});
    run.rgb.push_back({200, 30, 30});
    allow = {0, 1, 2, 3, 4, 5};
    req.protect = true;
    req.data.assign(4 * static_cast<size_t>(run.n), 255);
    req.strokes.assign(run.n, 0);
    grid.assign(run.n, 0);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        int i = y * size + x, v = 255;
        if (x % 4 == 1 || y % 9 == 4) v = 0;
        else if (y > size / 2 && y < size / 2 + 20) v = 128;
        for (int c = 0; c < 3; ++c) req.data[4 * static_cast<size_t>(i) + c] = static_cast<uint8_t>(v);
        grid[i] = static_cast<int16_t>(v == 0 ? 1 : v == 128 ? 2 : 0);
        if (x % 4 == 1 && y % 7 == 0) req.strokes[i] = 1;
      }
    run.source = &req.data;
  }
};

void BM_DenseInk(benchmark::State& state) {
  Drawing d(static_cast<int>(state.range(0)));
  bool applied = false;
  for (auto _ : state) {
    tovel::Grid g = d.grid;
    applied = tovel::denseInk(g, d.run, d.allow);
    benchmark::DoNotOptimize(g.data());
  }
  state.counters["applied"] = applied;
}
BENCHMARK(BM_DenseInk)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PaperInk(benchmark::State& state) {
  Drawing d(static_cast<int>(state.range(0)));
  // A pen drawing: sparse grey lines on white, so the survey passes and the grid is repainted.
  for (int i = 0; i < d.run.n; ++i) {
    int x = i % d.run.w, y = i / d.run.w;
    uint8_t v = (x % 25 == 3 || y % 31 == 7) ? 110 : 255;
    for (int c = 0; c < 3; ++c) d.req.data[4 * static_cast<size_t>(i) + c] = v;
    d.req.strokes[i] = v < 255 && x % 2 == 0;
  }
  bool applied = false;
  for (auto _ : state) {
    tovel::Grid g = d.grid;
    applied = tovel::paperInk(g, d.run, d.allow);
    benchmark::DoNotOptimize(g.data());
  }
  state.counters["applied"] = applied;
}
BENCHMARK(BM_PaperInk)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ConsolidateRefit(benchmark::State& state) {
  Drawing d(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tovel::Grid g = d.grid;
    tovel::consolidate(g, d.run);
    tovel::refit(g, d.run, d.allow);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_ConsolidateRefit)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
