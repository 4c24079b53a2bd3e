// Speed of palette fitting alone on the fitting-route requests of the conversion benchmarks.
#include <benchmark/benchmark.h>

#include "bench_requests.hpp"
#include "driver.hpp"
#include "passes.hpp"

namespace {

tovel::Run prepared(const tovel::Request& req) {
  tovel::Run run(req);
  tovel::setUp(run);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  for (int side : tovel::bench::sides)
    for (auto& c : tovel::bench::cases(side)) {
      if (c.name.rfind("fit/", 0) != 0) continue;
      benchmark::RegisterBenchmark(("fitPalette/" + c.name.substr(4)).c_str(),
                                   [request = c.request](benchmark::State& state) {
                                     for (auto _ : state) {
                                       state.PauseTiming();
                                       tovel::Run run = prepared(request);
                                       state.ResumeTiming();
                                       benchmark::DoNotOptimize(tovel::fitPalette(run, request.allow));
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
