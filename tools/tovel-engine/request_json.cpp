/*
 * Turns parsed JSON into the engine's values and stops at the first problem with a BadInput. The
 * readers build on one another: `member` finds a value and treats null as absent, `required`
 * insists on it, and `integral` does the type and range check behind single integers and lists.
 * `requestFromJson` reads field by field and hands the filled request to `requestProblem` at the
 * end, so a value of the wrong type is reported before anything that check finds.
 */
#include "request_json.hpp"

#include <cmath>
#include <limits>

#include "tovel/request_check.hpp"

namespace tovel {

using nlohmann::json;

namespace {

std::string field(const char* name) { return "`" + std::string(name) + "`"; }

// The member, or nullptr when it is absent or null (both count as not given).
const json* member(const json& j, const char* name) {
  // The pointer leads into `j` itself, so it holds no longer than `j` lives unchanged.
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

const json& required(const json& j, const char* name) {
  const json* m = member(j, name);
  if (!m) throw BadInput("missing required field " + field(name));
  return *m;
}

// A JSON number with an integral value within [lo, hi].
bool integral(const json& v, long long lo, long long hi, long long& out) {
  // Unsigned comes first because is_number_integer is true for unsigned values too, and one above
  // the signed range would be mangled by the conversion to long long. The cast of `hi` needs it to
  // be 0 or more, as it is in the calls here.
  if (v.is_number_unsigned()) {
    auto u = v.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(hi)) return false;
    out = static_cast<long long>(u);
  } else if (v.is_number_integer()) {
    out = v.get<long long>();
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    // The negated range test also refuses NaN, and it must precede the cast, which is undefined
    // for a double out of range. 5.0 passes and gives 5; 2.5 fails because its floor is 2.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d != std::floor(d)) return false;
    out = static_cast<long long>(d);
  } else {
    return false;
  }
  // The unsigned branch has checked `hi` alone and the signed branch nothing, so a 0 where `lo` is
  // 1 is refused here.
  return out >= lo && out <= hi;
}

// Absent, null and "" all come out as the empty string, so callers cannot tell them apart.
std::string optString(const json& j, const char* name) {
  const json* m = member(j, name);
  if (!m) return "";
  if (!m->is_string()) throw BadInput(field(name) + " must be a text");
  return m->get<std::string>();
}

double number(const json& v, const char* name) {
  if (!v.is_number()) throw BadInput(field(name) + " must be a number");
  return v.get<double>();
}

double optNumber(const json& j, const char* name, double absent) {
  const json* m = member(j, name);
  return m ? number(*m, name) : absent;
}

std::vector<int> intList(const json& j, const char* name) {
  const json& list = required(j, name);
  if (!list.is_array()) throw BadInput(field(name) + " must be a list of integers");
  std::vector<int> out;
  out.reserve(list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    long long v = 0;
    // The bounds are those of int, so the narrowing cast below loses nothing.
    if (!integral(list[k], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
      throw BadInput("`" + std::string(name) + "[" + std::to_string(k) + "]` must be an integer");
    out.push_back(static_cast<int>(v));
  }
  return out;
}

}  // namespace

json parseJson(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    std::string what = e.what();
    for (char& c : what)
      if (c == '\n' || c == '\r') c = ' ';
    throw BadInput("input is not JSON: " + what);
  }
}

// The flag is not called `required`, as in the header, because that name would hide the function
// used here.
std::vector<uint8_t> byteListField(const json& j, const char* name, bool isRequired) {
  const json* list = isRequired ? &required(j, name) : member(j, name);
  if (!list) return {};
  if (!list->is_array()) throw BadInput(field(name) + " must be a list of bytes");
  std::vector<uint8_t> out;
  out.reserve(list->size());
  for (size_t k = 0; k < list->size(); ++k) {
    long long v = 0;
    if (!integral((*list)[k], 0, 255, v))
      throw BadInput("`" + std::string(name) + "[" + std::to_string(k) + "]` must be an integer from 0 to 255");
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

int intField(const json& j, const char* name, int lo, int hi) {
  long long v = 0;
  if (!integral(required(j, name), lo, hi, v))
    throw BadInput(field(name) + " must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v);
}

bool boolField(const json& j, const char* name) {
  const json* m = member(j, name);
  if (!m) return false;
  if (!m->is_boolean()) throw BadInput(field(name) + " must be true or false");
  return m->get<bool>();
}

Palette paletteFromJson(const json& list, const std::string& name) {
  if (!list.is_array()) throw BadInput("`" + name + "` must be a list of [code, hex] pairs");
  Palette out;
  out.reserve(list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    const json& pair = list[k];
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      throw BadInput("`" + name + "[" + std::to_string(k) + "]` must be a [code, hex] pair of texts");
    out.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  // Runs once all pairs have the right shape, so a malformed pair late in the list is reported
  // before a bad colour early in it.
  std::string bad = paletteProblem(out, name);
  if (!bad.empty()) throw BadInput(bad);
  return out;
}

Request requestFromJson(const json& j) {
  if (!j.is_object()) throw BadInput("the request must be a JSON object");
  Request r;  // an absent field keeps the value it starts with
  r.method = optString(j, "method");
  r.anime = boolField(j, "anime");
  r.strokes = byteListField(j, "strokes", false);
  r.coverage = byteListField(j, "coverage", false);
  r.difficulty = optString(j, "difficulty");
  r.protect = boolField(j, "protect");
  // The current value is passed as the fallback, so an absent or null `strength` keeps what
  // Request starts with.
  r.strength = optNumber(j, "strength", r.strength);
  // Not read with `intField`, which would refuse a missing value. 0 is accepted here; -1 and 2.5
  // are not.
  if (const json* m = member(j, "maxColors")) {
    long long v = 0;
    if (!integral(*m, 0, std::numeric_limits<int>::max(), v))
      throw BadInput("`maxColors` must be an integer of at least 0");
    r.maxColors = static_cast<int>(v);
  }
  r.profile = optString(j, "profile");
  r.tolerance = optNumber(j, "tolerance", r.tolerance);
  r.w = intField(j, "w", 1, maxSide);
  r.h = intField(j, "h", 1, maxSide);
  r.data = byteListField(j, "data", true);
  r.palette = paletteFromJson(required(j, "palette"), "palette");
  r.allow = intList(j, "allow");
  r.dither = optString(j, "dither");
  r.contrast = number(required(j, "contrast"), "contrast");
  r.bright = number(required(j, "bright"), "bright");
  r.remove = boolField(j, "remove");
  r.clean = boolField(j, "clean");
  std::string bad = requestProblem(r);
  if (!bad.empty()) throw BadInput(bad);
  return r;
}

}  // namespace tovel
