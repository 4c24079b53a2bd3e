// JSON read strictly: a member name given twice in one object is an error, as is nesting deeper than a
// document of ours ever needs (a guard against documents built to exhaust memory).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovel::update {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxJsonDepth = 64;

// One JSON value filling the whole text (white space around it allowed), in valid UTF-8.
std::expected<Json, std::string> parseStrictJson(std::string_view text);

// Reads the members of one object by name, each checked for its type; a missing or null member leaves
// its output as it was. The first misfit is kept as the error.
class MemberReader {
 public:
  MemberReader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

  void text(const char* name, std::string& out);
  void boolean(const char* name, bool& out);
  void integer(const char* name, std::int64_t& out);  // any 64-bit signed integer
  void unsigned32(const char* name, std::uint32_t& out);
  // Each element must be an object; `read` reads it with a reader of its own.
  template <class Read>
  void list(const char* name, Read read) {
    const Json* value = find(name);
    if (!value) return;
    if (!value->is_array()) return misfit(name, "a list");
    for (std::size_t i = 0; i < value->size() && error_.empty(); ++i) {
      if (!(*value)[i].is_object()) return misfit(name, "a list of objects");
      MemberReader element((*value)[i], where_ + "\"" + name + "\"[" + std::to_string(i) + "] ");
      read(element);
      if (!element.error_.empty()) error_ = element.error_;
    }
  }
  const std::string& error() const { return error_; }

 private:
  const Json* find(const char* name) const;
  void misfit(const char* name, const char* expected);

  const Json& object_;
  std::string where_;
  std::string error_;
};

}  // namespace tovel::update
