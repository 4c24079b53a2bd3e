// The maker's signing tool, run as a program: what it signs verifies in the updater, and what it cannot
// read it refuses instead of signing the digest of whatever part it got.
#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace tovel::update {
namespace {

// The outcome of one run: the exit code, or -1 if the tool could not be started or did not exit by
// itself, and what it wrote to standard output.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Goes through the shell, which splits the arguments at spaces, so paths are passed unquoted and
// must not contain any. Error messages are discarded; out holds the tool's result alone.
ToolRun runTool(const std::string& arguments) {
  const std::string command = std::string(TOVEL_UPDATE_SIGN_TOOL) + " " + arguments + " 2>/dev/null";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char piece[256];
  while (const std::size_t n = std::fread(piece, 1, sizeof piece, pipe)) run.out.append(piece, n);
  // Follows the loop that reads to the end of the output, so the tool is not cut off while still
  // writing; pclose then waits for it and yields its wait status.
  const int status = ::pclose(pipe);
  // The exit code is defined only for a process that exited; one ended by a signal counts as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The tool ends its line with a line feed, which the strict decoding of a signature would refuse.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(SigningTool, SignsWhatTheUpdaterVerifiesAndRefusesWhatItCannotRead) {
  test::TempFolder folder;
  const std::string key = folder.file("key");
  const ToolRun made = runTool("keygen " + key);
  ASSERT_EQ(made.status, 0);
  // Needs no trimming, since parsePublicKey ignores space around the key.
  const auto publicKey = parsePublicKey(made.out);
  ASSERT_TRUE(publicKey.has_value()) << made.out;

  const std::string archive = "the archive's bytes";
  test::writeFile(folder.path() / "archive.tar.gz", archive);
  test::writeFile(folder.path() / "not-a-key", "no key here\n");
  std::filesystem::create_directory(folder.path() / "a-folder");
  const std::string fields = " --app io.tovel.Tovel --kind archive --target darwin-universal --version 1.3.6 ";

  const ToolRun signedRun = runTool("sign " + key + fields + folder.file("archive.tar.gz"));
  ASSERT_EQ(signedRun.status, 0);
  // The digest is computed here and not taken from the tool, so a tool that signed anything but
  // the whole file would fail the check.
  const StatementFields statement{"io.tovel.Tovel", FileKind::archive, "darwin-universal", "1.3.6", "",
                                  test::sha256Of(archive)};
  EXPECT_TRUE(verifyStatement(updateStatement(statement), trimmed(signedRun.out), *publicKey).has_value());

  // A folder that exists but cannot be read as a file, a path that does not exist, and a file that
  // is no key beside a good archive.
  for (const std::string& refused : {"sign " + key + fields + folder.file("a-folder"),
                                     "sign " + key + fields + folder.file("missing"),
                                     "sign " + folder.file("not-a-key") + fields + folder.file("archive.tar.gz")}) {
    const ToolRun run = runTool(refused);
    EXPECT_EQ(run.status, 1) << refused;
    // Nothing may be printed on failure, or a script could take the output for a signature.
    EXPECT_EQ(run.out, "") << refused;
  }
}

}  // namespace
}  // namespace tovel::update
