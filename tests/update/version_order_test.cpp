#include "update/version_order.hpp"

#include <gtest/gtest.h>

namespace tovel::update {
namespace {

TEST(VersionOrder, ComparesFieldsAsTheRulesSay) {
  const struct {
    const char* a;
    const char* b;
    std::strong_ordering order;
  } cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},
      {"1.2.0", "1.2", std::strong_ordering::greater},
      {"v1.3.6", "1.3.5", std::strong_ordering::greater},
      {"v1.3.5", "1.3.5", std::strong_ordering::equal},
      {"1.4.0-beta.2", "1.4.0", std::strong_ordering::less},
      {"1.4.0-beta.10", "1.4.0-beta.9", std::strong_ordering::greater},
      {"1.4.0-alpha", "1.4.0-beta", std::strong_ordering::less},
      {"1.3.5+build9", "1.3.5+build1", std::strong_ordering::equal},
      {"1.007", "1.7", std::strong_ordering::equal},
      {"1.0", "1.00", std::strong_ordering::equal},
      {"1.2a", "1.10", std::strong_ordering::greater},  // a field with letters sorts after any number
      {"1.b", "1.a", std::strong_ordering::greater},
      {"", "0", std::strong_ordering::less},
      {"vv1", "v1", std::strong_ordering::greater},  // only one "v" goes; "v1" beats "1" as text
      // Far beyond 64 bits: compared as digit strings, never parsed.
      {"1.99999999999999999999999999999", "1.99999999999999999999999999998", std::strong_ordering::greater},
      {"1.100000000000000000000", "1.99999999999999999999", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The order is the same read the other way round.
    EXPECT_EQ(compareVersions(c.b, c.a), 0 <=> c.order) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace tovel::update
