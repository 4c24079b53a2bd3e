/*
 * Feeds small tar archives made in memory to unpackArchive and checks the tree, modes and error
 * text that come out. The fixture rebuilds its work folder for each archive, so the cases of one
 * loop cannot see one another's leftovers. The last test goes one level lower and asks
 * planArchiveEntry about single entries, with no disk involved. Together they pin both halves:
 * what a name or link target may say, and what reaches the disk.
 */
#include "update/archive_unpack.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace tovel::update {
namespace {

using test::TarEntry;

class Unpack : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  // Two levels below the temp folder, so "../evil" would land in work, where the tests look for
  // it. It is built from folder_, which must therefore stay declared first.
  const std::filesystem::path into_ = folder_.path() / "work" / "into";

  std::expected<void, std::string> unpack(const std::string& archive) {
    std::filesystem::remove_all(folder_.path() / "work");
    std::filesystem::create_directories(into_);
    test::writeFile(folder_.path() / "work" / "archive", archive);
    return unpackArchive((folder_.path() / "work" / "archive").string(), into_.string(), Deadline::after(60s));
  }
};

TEST_F(Unpack, WritesFilesLinksAndFoldersWithExactModes) {
  // The bundle entries name no MacOS or Resources folder, so the listing below also shows that
  // missing parents are made.
  auto entries = test::bundleEntries("1.3.6");
  entries.push_back({"Tovel.app/Contents/Locked/", 'd', "", "", 0700});
  entries.push_back({"./Tovel.app//Contents/Locked/readonly", 'f', "r", "", 0444});
  ASSERT_TRUE(unpack(test::tarArchive(entries)).has_value());
  EXPECT_EQ(test::listTree(into_),
            (std::vector<std::string>{"Tovel.app/", "Tovel.app/Contents/", "Tovel.app/Contents/Info.plist",
                                      "Tovel.app/Contents/Locked/", "Tovel.app/Contents/Locked/readonly",
                                      "Tovel.app/Contents/MacOS/", "Tovel.app/Contents/MacOS/tovel",
                                      "Tovel.app/Contents/Resources/", "Tovel.app/Contents/Resources/current -> notes-1.3.6.txt",
                                      "Tovel.app/Contents/Resources/notes-1.3.6.txt"}));
  EXPECT_EQ(test::modeOf(into_ / "Tovel.app/Contents/MacOS/tovel"), 0755u);
  EXPECT_EQ(test::modeOf(into_ / "Tovel.app/Contents/Resources/notes-1.3.6.txt"), 0640u);
  EXPECT_EQ(test::modeOf(into_ / "Tovel.app/Contents/Locked/readonly"), 0444u);
  // The archive asked for 0700: file modes are kept as given, but a folder comes out as 0755.
  EXPECT_EQ(test::modeOf(into_ / "Tovel.app/Contents/Locked"), 0755u);
  EXPECT_EQ(test::readFile(into_ / "Tovel.app/Contents/Resources/current"), "notes of 1.3.6");
}

TEST_F(Unpack, RefusesEntriesThatEscapeOrAreNotPlainAndWritesNothingOutside) {
  const struct {
    std::vector<TarEntry> entries;
    const char* error;
  } cases[] = {
      {{{"../evil", 'f', "x"}}, "invalid path"},
      {{{"Tovel.app/../../evil", 'f', "x"}}, "invalid path"},
      {{{"/tmp/evil", 'f', "x"}}, "invalid path"},
      {{{"./", 'd'}}, "invalid path"},
      {{{"Tovel.app/out", 'l', "", "../../evil"}}, "points outside"},
      {{{"Tovel.app/abs", 'l', "", "/etc"}}, "points outside"},
      // A chain of links, each inside as text: the second is made through the first, which is refused.
      {{{"d1", 'l', "", "."}, {"d1/d2", 'l', "", ".."}, {"d2/evil", 'f', "x"}}, "through a link"},
      {{{"Tovel.app/", 'd'}, {"Tovel.app/lib", 'l', "", "."}, {"Tovel.app/lib/x", 'f', "x"}}, "through a link"},
      {{{"Tovel.app/a", 'l', "", "b"}, {"Tovel.app/a", 'f', "x"}}, "through a link"},
      {{{"Tovel.app/a", 'f', "x"}, {"Tovel.app/hard", 'h', "", "Tovel.app/a"}}, "unsupported entry"},
      {{{"Tovel.app/fifo", 'p'}}, "unsupported entry"},
      {{{"Tovel.app/tty", 'c'}}, "unsupported entry"},
  };
  for (const auto& c : cases) {
    const auto unpacked = unpack(test::tarArchive(c.entries));
    ASSERT_FALSE(unpacked.has_value()) << c.entries.back().name;
    EXPECT_NE(unpacked.error().find(c.error), std::string::npos) << unpacked.error();
    // Nothing beside the work folder, and nothing in it outside the target: an escape would show here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1) << c.entries.back().name;
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "work" / "evil")) << c.entries.back().name;
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "work" / "d2")) << c.entries.back().name;
  }
}

TEST_F(Unpack, RefusesAPlainTarAndDamagedData) {
  // The entries are the valid ones of the first test; passing false only leaves out the gzip
  // layer, so nothing else can cause the refusal.
  auto unpacked = unpack(test::tarArchive(test::bundleEntries("1.3.6"), false));
  ASSERT_FALSE(unpacked.has_value());
  EXPECT_EQ(unpacked.error(), "the update archive is not a gzip stream");

  // Cut in the middle of a file's content.
  std::string noise;
  // The state starts at 1 because a zero would stay zero under these shifts. The bytes hardly
  // compress, so half of the archive ends near byte 100000 of the content, not in the padding
  // behind it.
  for (std::uint32_t x = 1; noise.size() < 200000;) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    noise.push_back(static_cast<char>(x));
  }
  std::string archive = test::tarArchive({{"Tovel.app/noise", 'f', noise}});
  archive.resize(archive.size() / 2);
  EXPECT_FALSE(unpack(archive).has_value());
  EXPECT_FALSE(unpack("not an archive at all").has_value());
}

TEST(ArchiveEntryRules, CleanNamesAndCheckLinksAsText) {
  using Type = ArchiveEntry::Type;
  // Link targets count from the link's own folder: a/b/l to ../../c climbs from a/b to the root
  // and stays inside, while a/l to ../.. ends one level above it. The strings with a zero byte
  // need an explicit length; without it they would shrink to "a" and "x", which are harmless, and
  // the cases would test nothing.
  const struct {
    ArchiveEntry entry;
    const char* path;  // null: refused
  } cases[] = {
      {{Type::file, "a//b/./c"}, "a/b/c"},
      {{Type::folder, "a/b/../c/"}, "a/c"},
      {{Type::file, "a/.."}, nullptr},
      {{Type::file, ""}, nullptr},
      {{Type::file, "x", "", 0, false}, nullptr},
      {{Type::file, std::string("a\0b", 3)}, nullptr},
      {{Type::link, "a/b/l", "../../c"}, "a/b/l"},
      {{Type::link, "a/l", "../.."}, nullptr},
      {{Type::link, "a/l", ""}, nullptr},
      {{Type::link, "a/l", std::string("x\0/../..", 8)}, nullptr},
      {{Type::hardLink, "a"}, nullptr},
      {{Type::other, "a"}, nullptr},
  };
  for (const auto& c : cases) {
    const auto plan = planArchiveEntry(c.entry);
    EXPECT_EQ(plan.has_value(), c.path != nullptr) << c.entry.name;
    // A mismatch was already reported above; this guard only keeps the comparison from using a
    // missing plan or a null path.
    if (plan && c.path) {
      EXPECT_EQ(plan->path, c.path);
    }
  }
}

}  // namespace
}  // namespace tovel::update
