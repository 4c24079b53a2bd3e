/*
 * Decodes base64 in groups of four characters, each packed into 24 bits and written out as one to
 * three bytes. A table built at compile time gives each character's 6-bit value or marks it as
 * foreign. The first violation ends the work with its offset, and the bytes decoded so far are
 * dropped.
 */
#include "base64.hpp"

#include <array>

namespace tovel::host {
namespace {

constexpr int kNotInAlphabet = -1;

// "=" stays outside the alphabet, so padding in the first or second place of a group fails as an
// invalid character.
constexpr std::array<int, 256> makeAlphabetTable() {
  std::array<int, 256> table{};
  for (auto& v : table) v = kNotInAlphabet;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr auto kAlphabet = makeAlphabetTable();

std::string errorAt(std::size_t offset) {
  return "invalid base64 data at input byte " + std::to_string(offset);
}

}  // namespace

std::expected<std::string, std::string> decodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::size_t i = 0;
  while (i < text.size()) {
    // One quantum: four characters, of which the last one or two may be padding in the final quantum.
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k, ++i) {
      // Input that stops inside a group is reported at its end: "TWF" fails at byte 3.
      if (i >= text.size()) return std::unexpected(errorAt(text.size()));
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '=' && k >= 2) {
        // "xx==" or "xxx=": a padding sign may only be followed by padding up to the quantum's end.
        if (k == 2) {
          if (i + 1 >= text.size()) return std::unexpected(errorAt(text.size()));
          if (text[i + 1] != '=') return std::unexpected(errorAt(i + 1));
          padding = 2;
          // The break below skips the loop's own ++i, so the padding is stepped over here.
          i += 2;
        } else {
          padding = 1;
          i += 1;
        }
        break;
      }
      const int v = kAlphabet[c];
      if (v == kNotInAlphabet) return std::unexpected(errorAt(i));
      values[k] = v;
    }
    if (padding > 0 && i < text.size()) return std::unexpected(errorAt(i));
    // Padded places were never assigned and must not be read. "TWE=" has values 19, 22 and 4,
    // giving 0x4D6100, of which the bytes 0x4D and 0x61 are kept.
    const unsigned bits = (static_cast<unsigned>(values[0]) << 18) | (static_cast<unsigned>(values[1]) << 12) |
                          (padding < 2 ? static_cast<unsigned>(values[2]) << 6 : 0u) |
                          (padding < 1 ? static_cast<unsigned>(values[3]) : 0u);
    out.push_back(static_cast<char>((bits >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

}  // namespace tovel::host
