// Strict standard base64 (RFC 4648 alphabet with "=" padding), as the page's data addresses carry it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tovel::host {

// Decodes the whole input or fails with a text that names the offending byte, counted from 0.
// White space, line breaks, missing padding and anything after the padding are errors.
std::expected<std::string, std::string> decodeBase64(std::string_view text);

}  // namespace tovel::host
