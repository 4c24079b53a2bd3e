// Speed of palette fitting on the fitting-route requests of the conversion benchmarks: the whole pass,
// and its two largest parts alone (the swatch selection on the histogram samples, the assignment of
// the cells to the chosen swatches).
#include <benchmark/benchmark.h>

#include "bench_requests.hpp"
#include "driver.hpp"
#include "fit.hpp"
#include "passes.hpp"

namespace {

// Registers three timings for each fitting case. The whole-pass timing starts every iteration from
// a newly prepared Run, while the two part timings build one Stages up front and reuse its
// intermediate results. Selection reads the samples, and assignment reads the cell colours and the
// swatches that the constructor already chose.
tovel::Run prepared(const tovel::Request& req) {
  tovel::Run run(req);
  tovel::setUp(run);
  return run;
}

// The inputs of selection and assignment for one request, as fitPalette forms them.
struct Stages {
  tovel::Run run;
  tovel::CellColours cells;
  tovel::Samples samples;
  double strength;
  std::vector<int> chosen;

  // The steps feed each other, so their order matters: samples need the cells and the mask, and
  // chosen needs the samples and strength.
  explicit Stages(const tovel::Request& req) : run(prepared(req)), strength(tovel::levelStrength(req)) {
    std::vector<uint8_t> mask;
    // The mask stays empty unless both flags are set, which among these cases happens only for
    // anime-easy.
    if (req.anime && req.protect) mask = tovel::animeMask(run.buf, run.n, run);
    cells = tovel::storeCellColours(run);
    samples = tovel::histogramSamples(run, cells, mask);
    chosen = tovel::chooseSwatches(run, samples, req.allow, strength);
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int side : tovel::bench::sides)
    for (auto& c : tovel::bench::cases(side)) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // It drops the "direct/" cases, and "fit/cartoon/easy/52" becomes "cartoon/easy/52" below.
      if (c.name.rfind("fit/", 0) != 0) continue;
      const std::string name = c.name.substr(4);
      benchmark::RegisterBenchmark(("fitPalette/" + name).c_str(),
                                   [request = c.request](benchmark::State& state) {
                                     for (auto _ : state) {
                                       // Set-up is kept off the clock, and a new Run per iteration
                                       // stops anything one fit leaves in it from reaching the
                                       // next.
                                       state.PauseTiming();
                                       tovel::Run run = prepared(request);
                                       state.ResumeTiming();
                                       benchmark::DoNotOptimize(tovel::fitPalette(run, request.allow));
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("fitSelect/" + name).c_str(),
                                   [request = c.request](benchmark::State& state) {
                                     Stages s(request);
                                     for (auto _ : state)
                                       benchmark::DoNotOptimize(
                                           tovel::chooseSwatches(s.run, s.samples, request.allow, s.strength));
                                   })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("fitAssign/" + name).c_str(),
                                   [request = c.request](benchmark::State& state) {
                                     // Built before the loop, where the timer is not yet running,
                                     // so selection does not count towards assignment.
                                     Stages s(request);
                                     for (auto _ : state) benchmark::DoNotOptimize(tovel::assignCells(s.run, s.cells, s.chosen));
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
