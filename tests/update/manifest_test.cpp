/*
 * Checks how the feed's JSON becomes a Manifest and how a Manifest becomes an offer or none. The
 * first tests feed text to readManifest and separate what must be refused from what may be
 * malformed without harm. The later ones build a Manifest by hand and pass it to decideUpdate with
 * the running version and the version put back, if there is one. Its result has two layers: an
 * error means the feed is unusable, while a success holding nothing means there is no update to
 * offer.
 */
#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include "update/update_check.hpp"

namespace tovel::update {
namespace {

// The text also carries members that no expectation looks at, such as "signatures", "previous" and
// a nested unknown one; they must not make the reading fail.
TEST(Manifest, ReadsEveryMemberItUses) {
  const auto manifest = readManifest(R"({
    "version": "1.3.6", "url": "https://example.org/t.tar.gz", "size": 1234, "signature2": "c2ln",
    "signature": "old", "signatures": [{"algorithm": "x", "signature": "y"}],
    "notes": "new", "date": "2024-05-01T12:00:00+08:00", "unknown": {"deep": [1, 2]},
    "changelog": [{"version": "1.3.5", "notes": "older"}],
    "deltas": [{"from": "1.3.5", "url": "https://example.org/d", "size": 10, "signature2": "ZA=="}],
    "previous": [{"version": "1.3.4", "url": "u", "size": 5, "signature": "s", "signature2": "t"}]})");
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(manifest->version, "1.3.6");
  EXPECT_EQ(manifest->url, "https://example.org/t.tar.gz");
  EXPECT_EQ(manifest->size, 1234);
  EXPECT_EQ(manifest->signature2, "c2ln");
  EXPECT_EQ(manifest->date, "2024-05-01T12:00:00+08:00");
  ASSERT_EQ(manifest->changelog.size(), 1u);
  ASSERT_EQ(manifest->deltas.size(), 1u);
  EXPECT_EQ(manifest->deltas[0].from, "1.3.5");
  EXPECT_EQ(manifest->deltas[0].size, 10);
  EXPECT_EQ(manifest->deltas[0].signature2, "ZA==");
}

TEST(Manifest, RefusesRepeatedMembersWrongTypesAndBrokenText) {
  // Each row breaks one rule. Repeats are refused inside nested objects as well as at the top,
  // 9223372036854775808 is one more than a signed 64-bit integer holds, and the byte \xff cannot
  // occur in UTF-8. Wrong types are refused in "signatures" and "previous" too.
  const char* refused[] = {
      R"({"version": "1.3.6", "version": "9.9.9", "url": "u"})",
      R"({"version": "1", "deltas": [{"from": "a", "from": "b"}]})",
      R"({"version": 136, "url": "u"})",
      R"({"version": "1", "size": "12"})",
      R"({"version": "1", "size": 1.5})",
      R"({"version": "1", "size": 9223372036854775808})",
      R"({"version": "1", "deltas": {"from": "a"}})",
      R"({"version": "1", "deltas": [{"size": "1"}]})",
      R"({"version": "1", "signatures": [{"algorithm": 1}]})",
      R"({"version": "1", "previous": [{"size": true}]})",
      "[1, 2]",
      "{\"version\": \"\xff\"}",
      R"({"version": "1"} trailing)",
  };
  for (const char* text : refused) EXPECT_FALSE(readManifest(text).has_value()) << text;
}

TEST(Manifest, ToleratesWhatIsOnlyShownOrIgnored) {
  // A changelog of the wrong shape becomes an empty one and an unreadable date an empty text. 30
  // February does not exist, so that date is dropped; 29 February 2024 does, and its lower-case
  // letters, second 60 and fraction are kept as written. A null member reads as if it were absent.
  const struct {
    const char* text;
    std::size_t changelogEntries;
    const char* date;
  } cases[] = {
      {R"({"version": "1", "changelog": "not a list", "date": "yesterday"})", 0, ""},
      {R"({"version": "1", "changelog": [{"version": 2}], "date": "2024-02-30T00:00:00Z"})", 0, ""},
      {R"({"version": "1", "changelog": [{"version": "0.9"}, {"notes": "n"}], "date": "2024-02-29t23:59:60.25z"})", 2,
       "2024-02-29t23:59:60.25z"},
      {R"({"version": null, "url": null, "changelog": null})", 0, ""},
  };
  for (const auto& c : cases) {
    const auto manifest = readManifest(c.text);
    ASSERT_TRUE(manifest.has_value()) << c.text << ": " << manifest.error();
    EXPECT_EQ(manifest->changelog.size(), c.changelogEntries) << c.text;
    EXPECT_EQ(manifest->date, c.date) << c.text;
  }
}

// The least a manifest needs to be offered. The signature is a mere placeholder: decideUpdate is
// given no key, so it can ask only that one is present, and checking it is left to the install.
Manifest offering(const char* version, const char* signature2 = "c2ln") {
  Manifest manifest;
  manifest.version = version;
  manifest.url = "https://example.org/t.tar.gz";
  manifest.signature2 = signature2;
  return manifest;
}

TEST(UpdateDecision, OffersOnlyANewerSignedVersionNotPutBack) {
  // The running version is 1.3.5 in every row. A version put back blocks itself and whatever is
  // not newer: after 1.3.7 was put back 1.3.6 is not offered, while 1.3.7 is still offered after
  // 1.3.6 was.
  const struct {
    Manifest manifest;
    std::optional<std::string> putBack;
    bool offered;
  } cases[] = {
      {offering("1.3.6"), std::nullopt, true},
      {offering("1.3.5"), std::nullopt, false},
      {offering("v1.3.5", ""), std::nullopt, false},  // equal, so no signature is needed
      {offering("1.3.4"), std::nullopt, false},
      {offering("1.3.6"), "1.3.6", false},
      {offering("1.3.6"), "1.3.7", false},
      {offering("1.3.7"), "1.3.6", true},
  };
  for (const auto& c : cases) {
    const auto decided = decideUpdate(c.manifest, "1.3.5", c.putBack);
    // Having nothing to offer is a success, so the outer result is tested before the inner one.
    ASSERT_TRUE(decided.has_value()) << c.manifest.version << ": " << decided.error();
    EXPECT_EQ(decided->has_value(), c.offered) << c.manifest.version << " put back " << c.putBack.value_or("-");
  }
}

TEST(UpdateDecision, FailsOnAnIncompleteFeedOrAnUnsignedNewerVersion) {
  Manifest noUrl = offering("1.3.6");
  noUrl.url.clear();
  Manifest noVersion = offering("");
  // Each manifest lacks exactly one thing, the address, the version or the signature, so each
  // failure has a single cause.
  for (const Manifest& manifest : {noUrl, noVersion, offering("1.3.6", "")}) {
    EXPECT_FALSE(decideUpdate(manifest, "1.3.5", std::nullopt).has_value()) << manifest.version;
  }
}

TEST(UpdateDecision, JoinsTheNotesOfReleasesNewerThanTheRunningOne) {
  Manifest manifest = offering("1.3.8");
  manifest.notes = "eight";
  // Listed out of order on purpose. The manifest's own notes come first, then the changelog's in
  // the order given, without sorting; 1.3.5 is the running version, so "five" is left out.
  manifest.changelog = {{"1.3.7", "seven"}, {"1.3.5", "five"}, {"1.3.6", "six"}};
  const auto decided = decideUpdate(manifest, "1.3.5", std::nullopt);
  ASSERT_TRUE(decided.has_value() && decided->has_value());
  EXPECT_EQ((*decided)->notes, "eight\n\nseven\n\nsix");
  EXPECT_EQ((*decided)->runningVersion, "1.3.5");
}

}  // namespace
}  // namespace tovel::update
