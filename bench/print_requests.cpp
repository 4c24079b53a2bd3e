// Prints the benchmark requests, one JSON object {"name": ..., "request": ...} a line, so the wasm
// benchmark (wasm_convert.mjs) times exactly what the native one does.
#include <cstdio>
#include <string>

#include "bench_requests.hpp"

namespace {

// Builds each JSON line by joining strings, with the request's lists written out in full. Nothing
// is escaped here, so a quote or backslash in a name or field would break the line.
std::string text(const std::string& s) { return "\"" + s + "\""; }  // names and fields are plain ASCII

// Going through to_string makes bytes print as numbers, not characters: {255, 0} gives [255,0],
// and an empty list gives [].
template <class List>
std::string ints(const List& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + std::to_string(list[i]);
  return out + "]";
}

std::string json(const tovel::Request& r) {
  std::string palette = "[";
  for (size_t i = 0; i < r.palette.size(); ++i)
    palette += (i ? "," : "") + std::string("[") + text(r.palette[i].code) + "," + text(r.palette[i].hex) + "]";
  palette += "]";
  auto flag = [](bool b) { return b ? "true" : "false"; };
  // An empty stroke map leaves the key out altogether, so only the anime case carries it.
  std::string strokes = r.strokes.empty() ? "" : ",\"strokes\":" + ints(r.strokes);
  // The cast of strength loses nothing because the cases use only 0 and 30. Contrast and bright
  // can be literal zeros since baseRequest sets both to 0. A case that sets coverage, profile,
  // tolerance or remove needs them added here.
  return "{\"method\":" + text(r.method) + ",\"anime\":" + flag(r.anime) + strokes + ",\"difficulty\":" + text(r.difficulty) + ",\"dither\":" + text(r.dither) +
         ",\"protect\":" + flag(r.protect) + ",\"clean\":" + flag(r.clean) +
         ",\"strength\":" + std::to_string(static_cast<int>(r.strength)) + ",\"maxColors\":" + std::to_string(r.maxColors) +
         ",\"w\":" + std::to_string(r.w) + ",\"h\":" + std::to_string(r.h) + ",\"data\":" + ints(r.data) +
         ",\"palette\":" + palette + ",\"allow\":" + ints(r.allow) + ",\"contrast\":0,\"bright\":0}";
}

}  // namespace

int main() {
  for (int side : tovel::bench::sides)
    for (const auto& c : tovel::bench::cases(side))
      std::printf("{\"name\":%s,\"request\":%s}\n", text("convert/" + c.name).c_str(), json(c.request).c_str());
  return 0;
}
