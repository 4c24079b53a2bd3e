#include <gtest/gtest.h>

#include "tovel/colour.hpp"

TEST(Tables, EightTablesInStoredOrder) {
  const auto& t = tovel::builtinTables();
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].first, "MARD 221");
  EXPECT_EQ(t[7].first, tovel::standard221);
  size_t total = 0;
  for (const auto& [key, p] : t) total += p.size();
  EXPECT_EQ(total, 1684u);
}
