/*
 * Parses JSON through nlohmann's event interface, so that repeated members and deep nesting stop
 * the parse as they are met, and then reads typed members out of the result. StrictBuilder grows
 * the value from the events, with open_ as the stack of unfinished containers. MemberReader works
 * on a finished object, which must outlive it; callers read the members they want and look at
 * error() afterwards.
 */
#include "update/strict_json.hpp"

#include <vector>

namespace tovel::update {
namespace {

// Builds the value as nlohmann's own DOM reader does, refusing repeated members and deep nesting.
class StrictBuilder final : public nlohmann::json_sax<Json> {
 public:
  Json result;
  std::string error;

  bool null() override { return add(Json(nullptr)); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    Json& object = *open_.back();
    // A plain DOM parse would quietly keep one of the two values. The member enters the object
    // only when its value is placed, so this finds earlier members alone.
    if (object.contains(name)) {
      error = "the member \"" + name + "\" is given twice";
      return false;
    }
    pendingKey_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  // Places a value where the document stands now and returns where it landed.
  Json* place(Json value) {
    // Nothing is open only for the outermost value, which becomes the result itself.
    if (open_.empty()) {
      result = std::move(value);
      return &result;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[pendingKey_];
    slot = std::move(value);
    return &slot;
  }
  bool add(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    // Checked before the push, so 64 containers may be open at once and the 65th is refused.
    if (open_.size() >= kMaxJsonDepth) {
      error = "the document is nested too deeply";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  // The pointers stay valid because values are added only to the innermost container: a push_back
  // there may move its finished elements, but never a container that is still open.
  std::vector<Json*> open_;
  std::string pendingKey_;
};

}  // namespace

std::expected<Json, std::string> parseStrictJson(std::string_view text) {
  StrictBuilder builder;
  // The final true demands that the text ends after the value, so "{} x" fails. A handler that
  // returns false also ends the parse with false.
  const bool ok = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) return std::unexpected(builder.error.empty() ? std::string("not valid JSON") : builder.error);
  return std::move(builder.result);
}

void MemberReader::text(const char* name, std::string& out) {
  if (const Json* value = find(name)) {
    if (value->is_string()) out = value->get<std::string>();
    else misfit(name, "a text");
  }
}

void MemberReader::boolean(const char* name, bool& out) {
  if (const Json* value = find(name)) {
    if (value->is_boolean()) out = value->get<bool>();
    else misfit(name, "true or false");
  }
}

void MemberReader::integer(const char* name, std::int64_t& out) {
  if (const Json* value = find(name)) {
    // is_number_integer also holds for unsigned values, so those need the upper bound:
    // 9223372036854775808 would turn negative in get<std::int64_t>. A number written as 1.0 is a
    // float and does not fit.
    if (value->is_number_integer() && (!value->is_number_unsigned() || value->get<std::uint64_t>() <= INT64_MAX)) {
      out = value->get<std::int64_t>();
    } else {
      misfit(name, "a 64-bit integer");
    }
  }
}

void MemberReader::unsigned32(const char* name, std::uint32_t& out) {
  if (const Json* value = find(name)) {
    // The parser stores -1 as signed and 4294967296 as unsigned; the first test refuses the one,
    // the second the other.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() <= UINT32_MAX) {
      out = static_cast<std::uint32_t>(value->get<std::uint64_t>());
    } else {
      misfit(name, "an unsigned 32-bit integer");
    }
  }
}

const Json* MemberReader::find(const char* name) const {
  const auto it = object_.find(name);
  // Null is treated as missing here, once for all readers, so neither is a misfit.
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void MemberReader::misfit(const char* name, const char* expected) {
  // Later misfits do not replace the first. With an empty where_, element 1 of a list "a" reports
  // "a"[1] "b" must be a text.
  if (error_.empty()) error_ = where_ + "\"" + name + "\" must be " + expected;
}

}  // namespace tovel::update
