// Reading the harness's JSON inputs into engine values. Every problem is a BadInput with a one-line text.
#pragma once
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tovel/engine.hpp"

namespace tovel {

struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses text as JSON; BadInput when it is not JSON.
nlohmann::json parseJson(std::string_view text);

// A ConversionRequest object: absent optional fields take their defaults; `w`, `h`, `data`, `palette`,
// `allow`, `bright` and `contrast` are required. The request is also checked with requestProblem.
Request requestFromJson(const nlohmann::json& j);

// A list of [code, hex] pairs; the colours are checked.
Palette paletteFromJson(const nlohmann::json& j, const std::string& name);

// The member `name` of object j as a list of bytes (integers 0-255). Absent or null gives an empty
// list when optional, else BadInput.
std::vector<uint8_t> byteListField(const nlohmann::json& j, const char* name, bool required);

// The member `name` of object j as an integer from lo to hi (required).
int intField(const nlohmann::json& j, const char* name, int lo, int hi);

// The member `name` of object j as a boolean; absent or null is false.
bool boolField(const nlohmann::json& j, const char* name);

}  // namespace tovel
