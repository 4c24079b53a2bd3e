/*
 * Orders two version texts by cutting them into views of the caller's text and walking both in
 * step until a pair of fields differs. compareVersions splits each text, lets the cores decide,
 * and turns to the pre-release parts only when the cores tie. Both parts go through the same field
 * walk, so numbers and words rank alike in either.
 */
#include "update/version_order.hpp"

#include <algorithm>

namespace tovel::update {
namespace {

bool allDigits(std::string_view field) {
  return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::strong_ordering compareText(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::strong_ordering compareField(std::string_view a, std::string_view b) {
  // An absent field ranks below "0", so "1.0" comes after "1".
  if (a == b) return std::strong_ordering::equal;
  if (a.empty()) return std::strong_ordering::less;
  if (b.empty()) return std::strong_ordering::greater;
  const bool digitsA = allDigits(a);
  const bool digitsB = allDigits(b);
  if (digitsA && digitsB) {
    // For "000" the search finds nothing and returns npos; min cuts that to the size, leaving an
    // empty view equal to a stripped "0".
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros the longer number is larger ("10" beats "9"), and at equal length text
    // order is numeric order.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return compareText(a, b);
  }
  if (digitsA) return std::strong_ordering::less;
  if (digitsB) return std::strong_ordering::greater;
  return compareText(a, b);
}

// Takes the next "."-separated field off the front of `rest`; empty once `rest` is used up.
std::string_view nextField(std::string_view& rest, bool& more) {
  if (!more) return {};
  const auto dot = rest.find('.');
  const std::string_view field = rest.substr(0, dot);
  if (dot == std::string_view::npos) {
    more = false;
    rest = {};
  } else {
    rest.remove_prefix(dot + 1);
  }
  return field;
}

std::strong_ordering compareFields(std::string_view a, std::string_view b) {
  bool moreA = true, moreB = true;
  while (moreA || moreB) {
    const auto fieldA = nextField(a, moreA);
    const auto fieldB = nextField(b, moreB);
    if (const auto order = compareField(fieldA, fieldB); order != 0) return order;
  }
  return std::strong_ordering::equal;
}

struct Parts {
  std::string_view core;
  std::string_view preRelease;
};

Parts split(std::string_view version) {
  if (version.starts_with('v')) version.remove_prefix(1);
  // Cut before the dash search, so the dash in "1.0+a-b" starts no pre-release.
  version = version.substr(0, version.find('+'));
  const auto dash = version.find('-');
  if (dash == std::string_view::npos) return {version, {}};
  return {version.substr(0, dash), version.substr(dash + 1)};
}

}  // namespace

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
  const Parts partsA = split(a);
  const Parts partsB = split(b);
  if (const auto order = compareFields(partsA.core, partsB.core); order != 0) return order;
  if (partsA.preRelease == partsB.preRelease) return std::strong_ordering::equal;
  // Must precede the field walk, which would rank the empty part first and put "1.0" before
  // "1.0-beta".
  if (partsA.preRelease.empty()) return std::strong_ordering::greater;
  if (partsB.preRelease.empty()) return std::strong_ordering::less;
  return compareFields(partsA.preRelease, partsB.preRelease);
}

}  // namespace tovel::update
