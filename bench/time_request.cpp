// Times convert in-process on one ConversionRequest read as JSON from stdin, after one untimed run:
//   bench_time_request [RUNS] < request.json    (default 9 runs)
// prints {"median": ms, "best": ms, "runs": RUNS}. The native column of side_by_side.mjs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "request_json.hpp"
#include "tovel/engine.hpp"

int main(int argc, char** argv) {
  try {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const tovel::Request request = tovel::requestFromJson(tovel::parseJson(text));
    size_t sink = tovel::convert(request).size();
    std::vector<double> ms;
    for (int k = 0; k < runs; ++k) {
      auto start = std::chrono::steady_clock::now();
      sink += tovel::convert(request).size();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("{\"median\": %.3f, \"best\": %.3f, \"runs\": %d, \"cells\": %zu}\n", ms[ms.size() / 2], ms[0], runs,
                sink / (runs + 1));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_time_request: %s\n", e.what());
    return 2;
  }
}
