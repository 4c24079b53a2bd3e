/*
 * Checks the delta format from three sides: reading the index, building a bundle from it, and
 * applying a single patch. Most deltas are put together by hand from JSON entries and raw data, so
 * that one detail at a time can be wrong; one test uses the real maker and compares whole trees.
 * In the fixture, read() stores the delta on disk and checks its index, and apply() goes on to
 * build from the same open file. Failures of both stages are told apart by their message.
 */
#include "update/delta_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "delta_writer.hpp"
#include "fixtures.hpp"
#include "update/archive_unpack.hpp"
#include "update/binary_patch.hpp"
#include "update/unique_fd.hpp"

namespace tovel::update {
namespace {

namespace fs = std::filesystem;
using delta::assembleDelta;
using delta::encodePatch;
using delta::rawDeflate;
using Json = nlohmann::json;

// Gives the same bytes for the same seed, which must not be zero, since the generator would then
// yield only zeros. The result hardly compresses, so a small delta cannot be owed to compression
// alone.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  for (std::uint32_t x = seed; bytes.size() < size;) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    bytes.push_back(static_cast<char>(x));
  }
  return bytes;
}

// The strings in `data` hold the content the entries draw on; an entry's "data" is a byte count,
// so the counts have to add up to what is passed here. The default `from` is the version read()
// expects.
std::string deltaOf(const Json& entries, const std::vector<std::string>& data, const std::string& from = "1.3.5") {
  return assembleDelta(Json{{"from", from}, {"version", "1.3.6"}, {"entries", entries}}.dump(), data);
}

// A file entry of `content`, built by `data` (and from `from` when given).
Json fileEntry(const std::string& path, std::string_view content, std::size_t data, const std::string& from = "") {
  // Size and digest describe the wanted result, not the data, so a case can promise content that
  // its data does not produce.
  Json entry = {{"path", path}, {"mode", 0644}, {"size", content.size()}, {"sha256", test::sha256Of(content)}};
  if (!from.empty()) entry["from"] = from;
  if (data) entry["data"] = data;
  return entry;
}

class Delta : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  const fs::path oldBundle_ = folder_.path() / "old" / "Tovel.app";
  const fs::path built_ = folder_.path() / "built" / "Tovel.app";

  // The three bytes of abc are the old side of the small patches below, short enough to work out
  // every result by hand.
  void SetUp() override {
    test::makeBundle(folder_.path() / "old", "1.3.5");
    test::writeFile(oldBundle_ / "Contents/Resources/abc", "ABC");
  }

  // The descriptor is kept in a member because apply() hands it to buildFromDelta after this
  // returns.
  std::expected<DeltaIndex, std::string> read(const std::string& delta) {
    test::writeFile(folder_.path() / "delta", delta);
    fd_ = UniqueFd(::open((folder_.path() / "delta").c_str(), O_RDONLY | O_CLOEXEC));
    return readDeltaIndex(fd_.get(), delta.size(), "1.3.5", "1.3.6");
  }
  // Only the parent of built_ is made here; the bundle folder itself is left to buildFromDelta.
  // Removing the parent first keeps one case's output from passing for the next one's.
  std::expected<void, std::string> apply(const std::string& delta) {
    auto index = read(delta);
    if (!index) return std::unexpected(index.error());
    fs::remove_all(built_.parent_path());
    fs::create_directories(built_.parent_path());
    return buildFromDelta(fd_.get(), *index, oldBundle_, built_, Deadline::after(60s), kMaxUnpackedBytes);
  }

  UniqueFd fd_;
};

TEST_F(Delta, TheMakersDeltaRebuildsTheNewBundleFromTheOldOne) {
  const std::string data = noise(300000, 7);
  test::writeFile(oldBundle_ / "Contents/Resources/data.bin", data);
  // Same content as the new moved.txt under another name. The new bundle lacks this path, so the
  // tree comparison also fails if old files are carried over.
  test::writeFile(oldBundle_ / "Contents/Resources/gone.txt", "moved elsewhere");
  const fs::path newBundle = folder_.path() / "new" / "Tovel.app";
  test::makeBundle(folder_.path() / "new", "1.3.6");
  // Changed in place, grown in the middle, cut at the end.
  std::string changed = data.substr(0, 250000);
  changed[1000] ^= 0x55;
  // These 14 bytes shift all that follows: new byte 120014 is old byte 120000. A patch that
  // compared equal offsets only would find no match after this point and exceed the size limit
  // below.
  changed.insert(120000, "inserted bytes");
  test::writeFile(newBundle / "Contents/Resources/data.bin", changed, 0600);
  test::writeFile(newBundle / "Contents/Resources/moved.txt", "moved elsewhere", 0444);
  test::writeFile(newBundle / "Contents/Resources/fresh.txt", "new in 1.3.6", 0640);
  fs::create_directories(newBundle / "Contents/Empty");

  const auto delta = delta::makeBundleDelta(oldBundle_, newBundle, "1.3.5", "1.3.6");
  ASSERT_TRUE(delta.has_value()) << delta.error();
  // The changed file travels as a patch, far smaller than the file.
  EXPECT_LT(delta->size(), 20000u);
  ASSERT_TRUE(apply(*delta).has_value());

  EXPECT_EQ(test::listTree(built_), test::listTree(newBundle));
  for (const auto& path : test::listTree(newBundle)) {
    // Folders and links have no content of their own to read; their names and targets were
    // compared with the listing above.
    if (path.ends_with("/") || path.find(" -> ") != std::string::npos) continue;
    EXPECT_EQ(test::readFile(built_ / path), test::readFile(newBundle / path)) << path;
    EXPECT_EQ(test::modeOf(built_ / path), test::modeOf(newBundle / path)) << path;
  }
}

// The check runs in a child process, so giving up root there does not touch the other tests. Exit
// code 3 means refused with the file named, 1 means anything else came back, and 2 means the
// preparation failed.
TEST_F(Delta, TheMakersToolRefusesABundleFileItCannotRead) {
  const fs::path newBundle = folder_.path() / "new" / "Tovel.app";
  test::makeBundle(folder_.path() / "new", "1.3.6");
  test::writeFile(newBundle / "Contents/Resources/secret", "must not travel as an empty file", 0000);
  // Root reads any file, so the tool runs as nobody, owning the bundles.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0) {
          // lchown changes a link itself instead of its target. The iterator leaves out the top
          // folder, which is why that one is changed separately.
          for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
            if (::lchown(entry.path().c_str(), 65534, 65534) != 0) std::_Exit(2);
          }
          // The order matters: ownership first, while still root, then the group, then the user,
          // because after setuid the process may no longer change its group.
          if (::chown(folder_.path().c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::_Exit(2);
          }
        }
        const auto delta = delta::makeBundleDelta(oldBundle_, newBundle, "1.3.5", "1.3.6");
        std::_Exit(!delta && delta.error().find("Contents/Resources/secret") != std::string::npos ? 3 : 1);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Delta, ChecksEveryEntryBeforeWritingAnything) {
  // Only read() is called, so each refusal comes from the index alone. The data must match the
  // claimed counts exactly: a one-byte file claiming 5 bytes of data is refused, and so is a stray
  // "!" that no entry claims.
  const struct {
    Json entries;
    std::vector<std::string> data;
    const char* error;
  } cases[] = {
      {{{{"path", "a"}, {"dir", true}, {"link", "b"}}}, {}, "both a folder and a link"},
      {{{{"path", "a"}, {"dir", true}}, {{"path", "a"}, {"dir", true}}}, {}, "given twice"},
      {{{{"path", "."}, {"dir", true}}}, {}, "invalid path"},
      {{{{"path", "a/../b"}, {"dir", true}}}, {}, "invalid path"},
      {{{{"path", "/abs"}, {"dir", true}}}, {}, "invalid path"},
      {{fileEntry("f", "x", 0)}, {}, "nothing to build it from"},
      {{{{"path", "f"}, {"size", -1}, {"data", 2}}}, {"xx"}, "negative size"},
      {{{{"path", "d"}, {"dir", true}, {"data", 1}}}, {"x"}, "folder or link with content"},
      {{{{"path", "l"}, {"link", "t"}, {"from", "abc"}}}, {}, "folder or link with content"},
      {{{{"path", "Contents/l"}, {"link", "/etc"}}}, {}, "link Contents/l points outside"},
      {{{{"path", "Contents/l"}, {"link", "../.."}}}, {}, "link Contents/l points outside"},
      {{fileEntry("f", "x", 0, "../abc")}, {}, "builds from an invalid path"},
      {{fileEntry("f", "x", 5)}, {"1234"}, "more data than the file"},
      {{fileEntry("f", "x", 0, "Contents/Resources/abc")}, {"!"}, "does not end at the end of the file"},
      {{{{"path", 5}}}, {}, "not valid"},
      {{{{"path", "f"}, {"mode", -1}}}, {}, "not valid"},
  };
  for (const auto& c : cases) {
    const auto index = read(deltaOf(c.entries, c.data));
    ASSERT_FALSE(index.has_value()) << c.entries.dump();
    EXPECT_NE(index.error().find(c.error), std::string::npos) << index.error();
  }
}

TEST_F(Delta, RefusesWhatIsNotAWholeDeltaOfTheExpectedVersions) {
  std::string tooDeep(kDeltaMagic);
  // Ten bytes with the high bit set and an eleventh to end them: at seven bits a byte, a 64-bit
  // number needs ten at most.
  tooDeep.append(10, '\x80');
  tooDeep.push_back('\x01');
  // The padding alone is as long as the limit, so the keys and quotes around it push the index
  // over.
  const std::string huge = Json{{"from", "1.3.5"}, {"version", "1.3.6"}, {"pad", std::string(kMaxDeltaIndexBytes, ' ')}}.dump();
  std::string padded = deltaOf(Json::array(), {});
  // The length byte is joined as a separate string since in "\x05abcde" the letters would count as
  // hex digits. The doubled key is written as text because a Json object cannot hold a key twice.
  // The last case adds one byte to a delta that is accepted by itself below.
  const struct {
    std::string delta;
    const char* error;
  } cases[] = {
      {"PK\x03\x04 not a delta", "not a delta file"},
      {std::string(kDeltaMagic), "unreadable index length"},
      {tooDeep, "unreadable index length"},
      {std::string(kDeltaMagic) + "\x7f" + "short", "runs past the end"},
      {assembleDelta(huge, {}), "longer than 16777216"},
      {std::string(kDeltaMagic) + "\x05" + "abcde", "unreadable"},
      {std::string(kDeltaMagic) + "\x03" + rawDeflate("{}").substr(0, 1) + "zz", "unreadable"},
      {assembleDelta("{\"from\": \"1.3.5\", \"from\": \"1.3.5\"}", {}), "given twice"},
      {deltaOf(Json::array(), {}, "1.3.4"), "the delta goes from 1.3.4 to 1.3.6, not from 1.3.5 to 1.3.6"},
      {deltaOf(Json::array(), {}, "v1.3.5"), "not from 1.3.5 to 1.3.6"},
      {padded + "x", "does not end at the end of the file"},
  };
  for (const auto& c : cases) {
    const auto index = read(c.delta);
    ASSERT_FALSE(index.has_value()) << c.error;
    EXPECT_NE(index.error().find(c.error), std::string::npos) << index.error();
  }
  // The index may fill its whole length and more data than an empty list is not needed.
  EXPECT_TRUE(read(padded).has_value());
}

TEST_F(Delta, BuildsEachKindOfFileAndChecksItsLengthAndDigest) {
  const std::string abc = "ABC";
  // A patch adding 1 to each byte, reading past the old file's end as zeros.
  const std::string plusOne = encodePatch({{5, 0, 0}}, std::string(5, '\x01'), "");
  // The first triple only moves the old position 2^40 bytes before the start, where reads give
  // zeros. The second adds 0x41 and 0x42 to two of them, giving "AB", and then takes "!" from the
  // extra bytes.
  const std::string behind = encodePatch({{0, 0, -(std::int64_t{1} << 40)}, {2, 1, 0}}, "\x41\x42", "!");
  // Zeros squeeze so well that the last compressed byte holds the end of a 64 KiB piece: the reader must
  // still give out what it holds once its input is used up.
  const std::string zeros(65537, '\0');
  // A patch of zeros keeps the old bytes: "ABC" comes from the file and the other 65534 zeros from
  // past its end.
  const std::string abcZeros = "ABC" + std::string(zeros.size() - 3, '\0');
  const std::string keepOld = encodePatch({{zeros.size(), 0, 0}}, zeros, "");
  // plusOne makes five bytes, so a declared size of 4 is overrun and 6 is not reached. "ABCD"
  // fails on length, while "ABD" has the right length and fails on its digest. The old file
  // "current" exists but is a link, which is refused as a source.
  const struct {
    Json entry;
    std::string data;
    std::string built;  // empty: the build must fail with `error`
    const char* error;
  } cases[] = {
      {fileEntry("f", abc, 0, "Contents/Resources/abc"), "", abc},
      {fileEntry("f", "raw", rawDeflate("raw").size()), rawDeflate("raw"), "raw"},
      {fileEntry("f", "BCD\x01\x01", plusOne.size(), "Contents/Resources/abc"), plusOne, "BCD\x01\x01"},
      {fileEntry("f", "AB!", behind.size(), "Contents/Resources/abc"), behind, "AB!"},
      {fileEntry("f", zeros, rawDeflate(zeros).size()), rawDeflate(zeros), zeros},
      {fileEntry("f", abcZeros, keepOld.size(), "Contents/Resources/abc"), keepOld, abcZeros},
      {fileEntry("f", "ABCD", 0, "Contents/Resources/abc"), "", "", "made f wrong"},
      {fileEntry("f", "ABD", 0, "Contents/Resources/abc"), "", "", "made f wrong"},
      {fileEntry("f", "BCD\x01", plusOne.size(), "Contents/Resources/abc"), plusOne, "", "past the file's size"},
      {fileEntry("f", "BCD\x01\x01\x01", plusOne.size(), "Contents/Resources/abc"), plusOne, "", "shorter than its size"},
      {fileEntry("f", "raw", 3), "raw", "", "made f wrong"},
      {fileEntry("f", "x", 0, "Contents/Resources/missing"), "", "", "needs the old file Contents/Resources/missing"},
      {fileEntry("f", "x", 0, "Contents/Resources/current"), "", "", "needs the old file Contents/Resources/current"},
      {fileEntry("Contents/Resources/current/f", "raw", rawDeflate("raw").size()), rawDeflate("raw"), "", "through a link"},
  };
  for (const auto& c : cases) {
    // The last case needs its parent folders and a link in place first; the link itself is valid,
    // so only building a file through it can fail.
    const Json entries = c.entry["path"] == "f" ? Json::array({c.entry}) : Json::array({{{"path", "Contents"}, {"dir", true}}, {{"path", "Contents/Resources"}, {"dir", true}}, {{"path", "Contents/Resources/current"}, {"link", "."}}, c.entry});
    const auto applied = apply(deltaOf(entries, {c.data}));
    if (c.built.empty()) {
      ASSERT_FALSE(applied.has_value()) << c.entry.dump();
      EXPECT_NE(applied.error().find(c.error), std::string::npos) << applied.error();
    } else {
      ASSERT_TRUE(applied.has_value()) << c.entry.dump() << ": " << applied.error();
      EXPECT_EQ(test::readFile(built_ / "f"), c.built);
      EXPECT_EQ(test::modeOf(built_ / "f"), 0644u);
    }
  }
}

TEST_F(Delta, APatchThatSeeksTooFarOrHasTooManyTriplesIsDamaged) {
  const std::int64_t reach = std::int64_t{1} << 40;
  // A seek of exactly 2^40 passes and one byte more fails, in both directions. Two seeks of
  // INT64_MAX would overflow if they were summed before being checked. For one byte of output two
  // triples are allowed and three are not.
  const struct {
    std::string patch;
    std::size_t size;
    bool damaged;
  } cases[] = {
      {encodePatch({{0, 0, reach}, {1, 0, 0}}, "A", ""), 1, false},
      {encodePatch({{0, 0, reach + 1}, {1, 0, 0}}, "A", ""), 1, true},
      {encodePatch({{0, 0, -reach - 1}, {1, 0, 0}}, "A", ""), 1, true},
      {encodePatch({{0, 0, INT64_MAX}, {0, 0, INT64_MAX}, {1, 0, 0}}, "A", ""), 1, true},
      {encodePatch({{0, 1, 0}, {0, 0, 0}}, "", "A"), 1, false},            // N = size + 1
      {encodePatch({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, "", "A"), 1, true},  // N = size + 2
      {encodePatch({{2, 0, 0}}, "A", ""), 2, true},                        // the diff stream ends early
      {std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11), 1, true},
  };
  for (const auto& c : cases) {
    test::writeFile(folder_.path() / "patch", c.patch);
    UniqueFd patch(::open((folder_.path() / "patch").c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd old(::open((oldBundle_ / "Contents/Resources/abc").c_str(), O_RDONLY | O_CLOEXEC));
    std::string out;
    // The patch starts at offset 0 of its file, and 3 is the length of the old "ABC".
    const auto applied = applyPatch(patch.get(), 0, c.patch.size(), old.get(), 3, c.size,
                                    [&out](const char* bytes, std::size_t count) -> std::expected<void, std::string> {
                                      out.append(bytes, count);
                                      return {};
                                    });
    EXPECT_EQ(!applied.has_value(), c.damaged) << (applied ? out : applied.error());
    if (!applied) {
      EXPECT_NE(applied.error().find("damaged patch"), std::string::npos) << applied.error();
    }
  }
}

}  // namespace
}  // namespace tovel::update
