// The easy anime chain at 500 x 500 with the 291-colour table, outline protection on and a stroke
// map given: the whole conversion, and the line-art passes alone on a fitted-looking grid.
#include <benchmark/benchmark.h>

#include "anime_face.hpp"
#include "driver.hpp"
#include "passes.hpp"
#include "tovel/colour.hpp"
#include "tovel/engine.hpp"

namespace {

tovel::Request animeRequest(int size) {
  const tovel::fixtures::AnimeFace face = tovel::fixtures::animeFace(size, size);
  tovel::Request r;
  r.method = "cartoon";
  r.anime = true;
  r.difficulty = "easy";
  r.protect = true;
  r.strokes = face.strokes;
  r.w = size;
  r.h = size;
  r.data = face.data;
  r.palette = *tovel::builtinTable("MARD 291");
  for (int i = 0; i < static_cast<int>(r.palette.size()); ++i) r.allow.push_back(i);
  return r;
}

void BM_ConvertAnimeEasy(benchmark::State& state) {
  const tovel::Request r = animeRequest(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tovel::convert(r));
}
BENCHMARK(BM_ConvertAnimeEasy)->Arg(500)->Unit(benchmark::kMillisecond);

// The four line-art passes on the fitted grid.
void BM_LineArtPasses(benchmark::State& state) {
  const tovel::Request r = animeRequest(static_cast<int>(state.range(0)));
  tovel::Run run(r);
  tovel::setUp(run);
  const tovel::Grid fitted = tovel::fitPalette(run, r.allow);
  for (auto _ : state) {
    tovel::Grid g = fitted;
    tovel::joinInk(g, run);
    tovel::settleIslands(g, run);
    tovel::trimNeutralShades(g, run);
    tovel::finishAnime(g, run);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_LineArtPasses)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
