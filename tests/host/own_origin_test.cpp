/*
 * Checks isOwnOrigin against a table of addresses: scheme and whole host name must match, while
 * path and fragment do not count.
 */
#include "shell/gtk/own_origin.hpp"

#include <gtest/gtest.h>

namespace tovel::shell::gtk {
namespace {

TEST(IsOwnOrigin, AcceptsOnlyThePagesOwnOrigin) {
  const struct {
    const char* address;
    bool own;
  } cases[] = {
      {"tovel://app/", true},
      {"tovel://app", true},
      {"tovel://app/index.html#/export", true},
      {"tovel://application/", false},
      {"tovel://app.evil.example/", false},
      {"tovel://other/", false},
      {"https://app/", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  // Null is printed as a word, since a null char pointer must not be streamed.
  for (const auto& c : cases) EXPECT_EQ(isOwnOrigin(c.address), c.own) << (c.address ? c.address : "(null)");
}

}  // namespace
}  // namespace tovel::shell::gtk
