#include "base64.hpp"

#include <gtest/gtest.h>

namespace tovel::host {
namespace {

TEST(DecodeBase64, DecodesStandardPaddedText) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"+/8=", std::string("\xfb\xff", 2)},
      {"AAEC", std::string("\x00\x01\x02", 3)},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeBase64(c.text);
    ASSERT_TRUE(decoded.has_value()) << c.text << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.bytes) << c.text;
  }
}

TEST(DecodeBase64, DecodesEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The 256 bytes 0..255 in standard base64.
  const std::string text =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q"
      "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch"
      "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy"
      "8/T19vf4+fr7/P3+/w==";
  const auto decoded = decodeBase64(text);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, all);
}

TEST(DecodeBase64, NamesTheOffendingByte) {
  const struct {
    const char* text;
    int offset;
  } cases[] = {
      {"QQ=", 3},         // padding cut short
      {"QQ", 2},          // missing padding
      {"QUJDQ", 5},       // a lone character after a whole quantum
      {"Q===", 1},        // padding too early
      {"=QQQ", 0},
      {"QQ=A", 3},        // data inside the padding
      {"QQ==QUJD", 4},    // data after the padding
      {"QU I=", 2},       // white space
      {"QUJD\n", 4},      // a line break
      {"QU-_", 2},        // the address-safe alphabet is not standard
      {"QUJ\xff", 3},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeBase64(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error(), "invalid base64 data at input byte " + std::to_string(c.offset)) << c.text;
  }
}

}  // namespace
}  // namespace tovel::host
