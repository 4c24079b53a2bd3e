/*
 * Pins the exact text that an update's signature covers, and the checking of that signature.
 * updateStatement turns the fields into lines of text, a throwaway TestKey signs them, and
 * verifyStatement has to accept that text with that signature and key, and no other combination
 * tried here. The signer and the updater each build the text on their own, so a changed byte in
 * its layout would invalidate signatures already made.
 */
#include "update/statement.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace tovel::update {
namespace {

// The digest is a made-up one of the right length, 64 hexadecimal digits; these tests have no file
// behind it. The starting version is empty because an archive has none.
StatementFields archiveFields() {
  return {"io.tovel.Tovel", FileKind::archive, "darwin-universal", "1.3.6", "", std::string(64, 'a')};
}

TEST(UpdateStatement, IsSevenLinesEachEndedByALineFeed) {
  // The "from" line stays, with its space, even when there is no starting version, so the number
  // of lines does not depend on the kind.
  EXPECT_EQ(updateStatement(archiveFields()),
            "tovel-update-statement/2\napp io.tovel.Tovel\nkind archive\ntarget darwin-universal\nversion 1.3.6\n"
            "from \nsha256 " + std::string(64, 'a') + "\n");
  auto delta = archiveFields();
  delta.kind = FileKind::delta;
  delta.from = "1.3.5";
  EXPECT_NE(updateStatement(delta).find("\nkind delta\n"), std::string::npos);
  EXPECT_NE(updateStatement(delta).find("\nfrom 1.3.5\n"), std::string::npos);
}

TEST(UpdateStatement, VerifiesOnlyTheStatementThatWasSigned) {
  const test::TestKey key;
  const auto publicKey = parsePublicKey(key.publicKey());
  ASSERT_TRUE(publicKey.has_value());
  const std::string signature = key.sign(updateStatement(archiveFields()));
  EXPECT_TRUE(verifyStatement(updateStatement(archiveFields()), signature, *publicKey).has_value());

  // Each copy differs from the signed statement in one field, so a copy that verified would point
  // at a field the signature does not protect. v1.3.6 counts too: the text is compared, not the
  // version's meaning.
  std::vector<StatementFields> others(6, archiveFields());
  others[0].appId = "io.tovel.Other";
  others[1].kind = FileKind::delta;
  others[2].target = "darwin-amd64";
  others[3].version = "v1.3.6";
  others[4].from = "1.3.5";
  // Keeps the length at 64 and changes only the last digit.
  others[5].sha256 = std::string(63, 'a') + "b";
  for (const auto& other : others) {
    const auto verified = verifyStatement(updateStatement(other), signature, *publicKey);
    ASSERT_FALSE(verified.has_value()) << updateStatement(other);
    EXPECT_EQ(verified.error(), "the update is not signed with the application's key");
  }
  // The signature's text is decoded strictly: nothing may follow it.
  EXPECT_FALSE(verifyStatement(updateStatement(archiveFields()), signature + "\n", *publicKey).has_value());
  // AAAA is a well-formed base64 group, so this fails for the extra length and not for a bad
  // character.
  EXPECT_FALSE(verifyStatement(updateStatement(archiveFields()), signature + "AAAA", *publicKey).has_value());
  EXPECT_FALSE(verifyStatement(updateStatement(archiveFields()), "", *publicKey).has_value());
  // Another key's signature does not pass.
  const test::TestKey other;
  EXPECT_FALSE(verifyStatement(updateStatement(archiveFields()), other.sign(updateStatement(archiveFields())),
                               *publicKey).has_value());
}

TEST(UpdateStatement, ReadsThePublicKeyIgnoringSurroundingSpaceOnly) {
  const test::TestKey key;
  EXPECT_TRUE(parsePublicKey(" \n" + key.publicKey() + "\t\n").has_value());
  const std::string text = key.publicKey();
  // A space within the key, a key cut to 40 of its 44 characters, one with a group too many, the
  // encoding of 31 bytes where a key has 32, and no text at all.
  for (const std::string& bad : {text.substr(0, 40) + " " + text.substr(40), text.substr(0, 40), text + "AAAA",
                                 test::base64(std::string(31, 'k')), std::string()}) {
    EXPECT_FALSE(parsePublicKey(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tovel::update
