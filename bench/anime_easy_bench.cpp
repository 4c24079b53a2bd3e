// The easy anime chain at 500 x 500 with the 291-colour table, outline protection on and a stroke
// map given: the whole conversion, and the line-art passes alone on a fitted-looking grid.
#include <benchmark/benchmark.h>

#include "anime_face.hpp"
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
  run.w = r.w, run.h = r.h, run.n = r.w * r.h;
  for (const auto& s : r.palette) {
    std::array<int, 3> c{};
    tovel::parseHex(s.hex, c);
    run.rgb.push_back(c);
    run.labs.push_back(tovel::lab(c[0], c[1], c[2]));
  }
  run.buf.assign(r.data.begin(), r.data.end());
  run.source = &r.data;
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
