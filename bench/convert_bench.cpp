// Speed of convert on realistic pictures at 52, 200 and 500 cells square against "MARD 291".
#include <benchmark/benchmark.h>

#include "bench_requests.hpp"

// Registers its timings at run time, since the case list is computed, and then lets the library
// filter and run them. Each closure owns a copy of its request because the case vector is gone
// before RunSpecifiedBenchmarks calls it.
int main(int argc, char** argv) {
  for (int side : tovel::bench::sides)
    for (auto& c : tovel::bench::cases(side))
      benchmark::RegisterBenchmark(("convert/" + c.name).c_str(),
                                   [request = c.request](benchmark::State& state) {
                                     for (auto _ : state) benchmark::DoNotOptimize(tovel::convert(request));
                                   })
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
