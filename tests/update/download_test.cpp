/*
 * Downloads from a local scripted server and checks that downloadSigned accepts a file only if its
 * length and its signed statement both fit. The fixture signs with a fresh key and keeps one set
 * of statement fields; each test then alters a single thing: the served bytes, the announced size
 * or the signed fields. What was served, announced and signed can thus disagree in a controlled
 * way.
 */
#include "update/download.hpp"

#include <gtest/gtest.h>

#include "feed_server.hpp"
#include "fixtures.hpp"

namespace tovel::update {
namespace {

class Download : public ::testing::Test {
 protected:
  const std::string content_ = std::string(100000, 'x') + "end";
  test::TestKey key_;
  // Made from key_, so it has to be declared after it.
  PublicKey publicKey_ = *parsePublicKey(key_.publicKey());
  test::TempFolder folder_;
  StatementFields fields_{"io.tovel.Tovel", FileKind::archive, "darwin-universal", "1.3.6", "", ""};

  SignedFile signedFile(const std::string& url, std::string_view signedContent) const {
    return {url, static_cast<std::int64_t>(content_.size()), key_.signStatement(fields_, signedContent), fields_};
  }
  // Removes the file of the previous case, so a size or content read afterwards belongs to this
  // download.
  std::expected<void, std::string> download(const SignedFile& file) {
    std::filesystem::remove(folder_.file("file"));
    return downloadSigned(file, folder_.file("file"), publicKey_, Deadline::after(60s), {});
  }
};

TEST_F(Download, KeepsAFileOfTheExactSizeWhoseStatementIsSigned) {
  test::writeFile(folder_.file("served"), content_);
  test::FeedServer server({{"/a", {test::fileAnswer(folder_.file("served"))}}});
  ASSERT_TRUE(download(signedFile(server.url("/a"), content_)).has_value());
  EXPECT_EQ(test::readFile(folder_.file("file")), content_);
  EXPECT_EQ(test::modeOf(folder_.file("file")), 0600u);
}

TEST_F(Download, FailsOnAFlippedByteOrAWrongLength) {
  std::string flipped = content_;
  flipped[500] ^= 1;
  const struct {
    std::string served;
    const char* error;
  } cases[] = {
      {flipped, "not signed"},
      {content_.substr(1), "shorter"},
      {content_ + "!", "longer"},
      {content_ + std::string(1 << 20, 'y'), "longer"},
  };
  for (const auto& c : cases) {
    test::writeFile(folder_.file("served"), c.served);
    test::FeedServer server({{"/a", {test::fileAnswer(folder_.file("served"))}}});
    const auto downloaded = download(signedFile(server.url("/a"), content_));
    ASSERT_FALSE(downloaded.has_value()) << c.error;
    EXPECT_NE(downloaded.error().find(c.error), std::string::npos) << downloaded.error();
    // Never more than one byte past the size is kept.
    EXPECT_LE(test::readFile(folder_.file("file")).size(), content_.size() + 1);
  }
}

TEST_F(Download, RefusesSizesOutsideOneByteToOneGibibyteWithoutARequest) {
  // The route would answer, so an empty request log shows that the size was refused before any
  // connection was used.
  test::FeedServer server({{"/a", {test::answer(200, "x")}}});
  for (const std::int64_t size : {std::int64_t{0}, std::int64_t{-1}, kMaxUpdateFileBytes + 1, INT64_MAX}) {
    SignedFile file = signedFile(server.url("/a"), content_);
    file.size = size;
    EXPECT_FALSE(download(file).has_value()) << size;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, FailsWhenTheStatementNamesAnotherVersionOrTarget) {
  test::writeFile(folder_.file("served"), content_);
  test::FeedServer server({{"/a", {test::fileAnswer(folder_.file("served"))}}});
  // The plus turns each lambda into a plain function pointer, giving the list one common type.
  for (auto change : {+[](StatementFields& f) { f.version = "1.3.7"; }, +[](StatementFields& f) { f.target = "linux"; },
                      +[](StatementFields& f) { f.kind = FileKind::delta; }}) {
    StatementFields other = fields_;
    change(other);
    SignedFile file = signedFile(server.url("/a"), content_);
    // Content, size and the fields in `file` stay right; only the signature covers other fields,
    // so it alone can cause the failure.
    file.signature2 = key_.signStatement(other, content_);
    const auto downloaded = download(file);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), "the update is not signed with the application's key");
  }
}

}  // namespace
}  // namespace tovel::update
