// tovel-engine: the engine's command-line harness.
//   tovel-engine convert        ConversionRequest JSON on stdin -> cells as a JSON array
//   tovel-engine lab R G B      -> L a b, each with 9 decimals
//   tovel-engine nearest        {"from": [[code, hex]...], "to": [...]} on stdin -> indices as a JSON array
//   tovel-engine palette KEY    -> the built-in table as a JSON list of [code, hex] pairs
//   tovel-engine area           {"data", "width", "height", "w", "h", "strokes": bool} on stdin
//                               -> {"means": [bytes], "coverage": [bytes] or null}
//   tovel-engine strokes        {"out", "means", "strokes", "w", "h"} on stdin
//                               -> {"out": [bytes], "strokes": [bytes]}
// Bad input exits with status 2 and one line on stderr; nothing is printed on stdout then.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "request_json.hpp"
#include "tovel/colour.hpp"
#include "tovel/engine.hpp"
#include "tovel/request_check.hpp"

namespace {

using nlohmann::json;
using tovel::BadInput;

constexpr const char* usage =
    "usage: tovel-engine convert | lab R G B | nearest | palette KEY | area | strokes";
// Far above the largest request (500 x 500 cells with coverage is about 9 MB of JSON) and room for a
// 2048 x 2048 picture for `area` (about 60 MB).
constexpr size_t maxInput = 256u << 20;

std::string readInput() {
  std::string text;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    if (text.size() + got > maxInput) throw BadInput("input is larger than 256 MiB");
    text.append(chunk, got);
  }
  if (std::ferror(stdin)) throw BadInput("standard input could not be read");
  return text;
}

template <class List>
std::string jsonIntList(const List& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  out += "]";
  return out;
}

json objectInput() {
  json j = tovel::parseJson(readInput());
  if (!j.is_object()) throw BadInput("the input must be a JSON object");
  return j;
}

double channel(const char* text, const char* name) {
  std::string s = text;
  bool plain = !s.empty() && s.find_first_not_of("0123456789.eE+-") == std::string::npos;
  char* end = nullptr;
  double v = plain ? std::strtod(s.c_str(), &end) : NAN;
  if (!plain || *end != '\0' || !(v >= 0 && v <= 255))
    throw BadInput(std::string(name) + " must be a number from 0 to 255");
  return v;
}

std::string runConvert() {
  tovel::Request request = tovel::requestFromJson(tovel::parseJson(readInput()));
  std::vector<int16_t> cells = tovel::convert(request);
  if (cells.size() != static_cast<size_t>(request.w) * request.h)
    throw std::runtime_error("the engine returned a grid of the wrong size");
  return jsonIntList(cells) + "\n";
}

std::string runLab(char** args) {
  double r = channel(args[0], "R"), g = channel(args[1], "G"), b = channel(args[2], "B");
  tovel::Lab c = tovel::lab(r, g, b);
  char line[128];
  std::snprintf(line, sizeof line, "%.9f %.9f %.9f\n", c.L, c.a, c.b);
  return line;
}

std::string runNearest() {
  json j = tovel::parseJson(readInput());
  if (!j.is_object()) throw BadInput("the input must be a JSON object with `from` and `to`");
  for (const char* name : {"from", "to"})
    if (!j.contains(name)) throw BadInput(std::string("missing required field `") + name + "`");
  tovel::Palette from = tovel::paletteFromJson(j["from"], "from");
  tovel::Palette to = tovel::paletteFromJson(j["to"], "to");
  if (to.empty()) throw BadInput("`to` must hold at least one colour");
  return jsonIntList(tovel::nearest(from, to)) + "\n";
}

std::string runPalette(const char* key) {
  const tovel::Palette* table = tovel::builtinTable(key);
  if (!table) throw BadInput(std::string("no built-in table is called \"") + key + "\"");
  json out = json::array();
  for (const auto& s : *table) out.push_back({s.code, s.hex});
  return out.dump() + "\n";
}

// Sides of a source picture may exceed the cells' 500; the data's length bounds them in practice.
std::string runArea() {
  json j = objectInput();
  std::vector<uint8_t> data = tovel::byteListField(j, "data", true);
  int width = tovel::intField(j, "width", 1, tovel::maxPictureSide);
  int height = tovel::intField(j, "height", 1, tovel::maxPictureSide);
  int w = tovel::intField(j, "w", 1, tovel::maxSide), h = tovel::intField(j, "h", 1, tovel::maxSide);
  bool strokes = tovel::boolField(j, "strokes");
  std::string bad = tovel::areaProblem(data.size(), width, height, w, h);
  if (!bad.empty()) throw BadInput(bad);
  tovel::AreaResult a = tovel::areaGrid(data, width, height, w, h, strokes);
  return "{\"means\":" + jsonIntList(a.means) + ",\"coverage\":" + (strokes ? jsonIntList(a.coverage) : "null") +
         "}\n";
}

std::string runStrokes() {
  json j = objectInput();
  std::vector<uint8_t> out = tovel::byteListField(j, "out", true);
  std::vector<uint8_t> means = tovel::byteListField(j, "means", true);
  std::vector<uint8_t> strokes = tovel::byteListField(j, "strokes", true);
  int w = tovel::intField(j, "w", 1, tovel::maxSide), h = tovel::intField(j, "h", 1, tovel::maxSide);
  std::string bad = tovel::strokesProblem(out.size(), means.size(), strokes.size(), w, h);
  if (!bad.empty()) throw BadInput(bad);
  tovel::sampleStrokes(out, means, strokes, w, h);
  return "{\"out\":" + jsonIntList(out) + ",\"strokes\":" + jsonIntList(strokes) + "}\n";
}

std::string run(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "convert" && argc == 2) return runConvert();
  if (command == "lab" && argc == 5) return runLab(argv + 2);
  if (command == "nearest" && argc == 2) return runNearest();
  if (command == "palette" && argc == 3) return runPalette(argv[2]);
  if (command == "area" && argc == 2) return runArea();
  if (command == "strokes" && argc == 2) return runStrokes();
  throw BadInput(usage);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  try {
    out = run(argc, argv);
  } catch (const BadInput& e) {
    std::fprintf(stderr, "tovel-engine: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovel-engine: internal error: %s\n", e.what());
    return 1;
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tovel-engine: the result could not be written\n");
    return 1;
  }
  return 0;
}
