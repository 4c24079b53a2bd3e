/*
 * Checks writeWholeFile on real files in a fresh temporary folder, reading back both the bytes and
 * the permission bits. The fixture fixes the umask so that the expected modes do not depend on the
 * user's settings. Failures are compared with the full error text, and the permission case needs a
 * child process that can give up root.
 */
#include "file_write.hpp"

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace tovel::host {
namespace {

// Binary and unformatted, so NUL bytes and line ends come back unchanged; a file that cannot be
// opened reads as empty.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type and keeps the permission, set-id and sticky bits, so a regular file with
  // mode 0600 gives exactly 0600.
  return info.st_mode & 07777;
}

class WriteWholeFile : public ::testing::Test {
 protected:
  // The umask belongs to the whole process, hence the restore in TearDown. Under 022 a file
  // created with 0666 would end as 0644, so a result of 0600 must come from the writer itself.
  void SetUp() override { previousMask_ = ::umask(022); }
  void TearDown() override { ::umask(previousMask_); }
  test::TempFolder folder_;

 private:
  mode_t previousMask_ = 0;
};

TEST_F(WriteWholeFile, CreatesANewFileForItsOwnerOnly) {
  const auto path = folder_.file("tovel.png");
  // The length is given because the text holds a NUL as its ninth byte, where a plain C string
  // would end.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  ASSERT_TRUE(writeWholeFile(path, bytes).has_value());
  EXPECT_EQ(readAll(path), bytes);
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(WriteWholeFile, ReplacesAnExistingFileAndKeepsItsMode) {
  const auto path = folder_.file("sheet.json");
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the write under test. It is longer than "{}", so a missing truncation would leave a tail.
  std::ofstream(path) << "a much longer old content that must not survive";
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(writeWholeFile(path, "{}").has_value());
  EXPECT_EQ(readAll(path), "{}");
  EXPECT_EQ(modeOf(path), 0644u);
}

TEST_F(WriteWholeFile, FailsWithTheFileSystemsTextForAMissingFolder) {
  const auto path = folder_.file("no-such-folder/tovel.pdf");
  const auto written = writeWholeFile(path, "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "open " + path + ": No such file or directory");
}

// Root ignores permissions, so the write into a read-only folder runs in a child process as nobody.
TEST_F(WriteWholeFile, FailsWithTheFileSystemsTextForAFolderTheUserCannotWrite) {
  const auto locked = folder_.file("locked");
  // 0555 has no write bits. The parent folder comes from mkdtemp with mode 0700, so it is opened
  // to 0755 next; otherwise the child, as another user, could not even pass through it.
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  ::chmod(folder_.path().c_str(), 0755);
  const std::string path = locked + "/tovel.png";

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The group goes first, because after setuid the process may no longer change it. Status 3
    // separates a failed drop from a failed write.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    const auto written = writeWholeFile(path, "x");
    const std::string text = written ? std::string("written") : written.error();
    [[maybe_unused]] auto n = ::write(pipeEnds[1], text.data(), text.size());
    // Leaves without returning into the test framework, so the child neither reports results nor
    // removes the folder the parent still uses.
    _exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  // Reading ends only when all write ends are closed, which is why the parent closed its own copy
  // before this loop.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop its privileges";
  EXPECT_EQ(text, "open " + path + ": Permission denied");
}

}  // namespace
}  // namespace tovel::host
