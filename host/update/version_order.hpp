// The order of version texts such as "1.3.5", "v1.4.0-beta.2" or "1.10+build7".
#pragma once

#include <compare>
#include <string_view>

namespace tovel::update {

// One leading "v" and everything from the first "+" are ignored; the rest splits at its first "-" into
// a core and a pre-release part, each compared field by field ("."-separated). All-digit fields compare
// as numbers of any length (leading zeros ignored, never parsed into a fixed-width integer) and sort
// before fields with other characters; a missing field is empty and sorts first; a version without a
// pre-release part sorts after the same version with one.
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

}  // namespace tovel::update
