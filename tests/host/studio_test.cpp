/*
 * Tests Studio.save and its binding with a FakeShell for the dialogs and a temporary folder for
 * the files. A save checks format and data first, then asks for a path, then writes, and the tests
 * stop it at each of these stages. The result tells three endings apart: true for written, false
 * for cancelled, and an error text otherwise. The binding test sends the same calls through a
 * Bridge as JSON.
 */
#include "studio.hpp"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "temp_folder.hpp"

namespace tovel::host {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StudioSave : public ::testing::Test {
 protected:
  test::FakeShell shell_;
  // Built from shell_, so shell_ must stay declared above it.
  Studio studio_{shell_};
  test::TempFolder folder_;
};

TEST_F(StudioSave, ProposesANameAndOneFileTypeForEachFormat) {
  for (const std::string format : {"png", "pdf", "json"}) {
    // Cleared on each pass, so the count of one below belongs to this format alone.
    shell_.saveDialogs.clear();
    const auto saved = studio_.save({}, format, "QUJD");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_FALSE(*saved);  // the fake cancels
    ASSERT_EQ(shell_.saveDialogs.size(), 1u);
    const auto& dialog = shell_.saveDialogs[0];
    EXPECT_EQ(dialog.title, "保存Tovel图纸");
    EXPECT_EQ(dialog.defaultName, "tovel." + format);
    EXPECT_EQ(dialog.fileType.name, format);
    EXPECT_EQ(dialog.fileType.extensions, std::vector<std::string>{format});
    EXPECT_FALSE(dialog.canCreateFolders);
    EXPECT_FALSE(dialog.showHiddenFiles);
  }
}

TEST_F(StudioSave, RefusesAnyOtherFormatWithoutADialog) {
  // The match is exact: upper case, a trailing space or newline, and the empty text are all
  // refused.
  for (const std::string format : {"PNG", "jpg", "", "png ", "json\n", "pdf.png"}) {
    const auto saved = studio_.save({}, format, "QUJD");
    ASSERT_FALSE(saved.has_value()) << format;
    EXPECT_EQ(saved.error(), "格式无效");
  }
  EXPECT_TRUE(shell_.saveDialogs.empty());
}

TEST_F(StudioSave, RefusesDataThatIsNotBase64WithoutADialog) {
  // The position counts from zero: "QUJD" fills bytes 0 to 3 and is valid, so "!" is at byte 4.
  // The data is checked before the user is asked for a path.
  const auto saved = studio_.save({}, "png", "QUJD!");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "invalid base64 data at input byte 4");
  EXPECT_TRUE(shell_.saveDialogs.empty());
}

TEST_F(StudioSave, AttachesTheDialogToTheCallerOnlyWhenItIsOnScreen) {
  // Parent 0 means no parent window; it is used both when the caller is unknown and when its
  // window is not on screen.
  const struct {
    std::optional<shell::CallerWindow> caller;
    shell::WindowId parent;
  } cases[] = {
      {shell::CallerWindow{7, true}, 7},
      {shell::CallerWindow{7, false}, 0},
      {std::nullopt, 0},
  };
  for (const auto& c : cases) {
    shell_.saveDialogs.clear();
    shell_.caller = c.caller;
    // Empty data is valid base64 for zero bytes, so it still reaches the dialog.
    ASSERT_TRUE(studio_.save({7}, "png", "").has_value());
    ASSERT_EQ(shell_.saveDialogs.size(), 1u);
    EXPECT_EQ(shell_.saveDialogs[0].parent, c.parent);
  }
}

TEST_F(StudioSave, WritesTheDecodedBytesToTheChosenPath) {
  const auto path = folder_.file("picked.png");
  shell_.saveAnswer = path;
  // Decodes to the eight bytes of the PNG signature.
  const auto saved = studio_.save({}, "png", "iVBORw0KGgo=");
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(*saved);
  EXPECT_EQ(readAll(path), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(StudioSave, CancellingWritesNothing) {
  // An empty path is the answer of a cancelled dialog; it must become false, neither an error nor
  // a write.
  shell_.saveAnswer = std::string();
  const auto saved = studio_.save({}, "pdf", "QUJD");
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(*saved);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(StudioSave, PassesOnTheDialogsAndTheFileSystemsErrors) {
  shell_.saveAnswer = std::unexpected(std::string("the event loop has stopped"));
  auto saved = studio_.save({}, "json", "e30=");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "the event loop has stopped");

  // The folder "gone" is never created, so the dialog succeeds and the write fails.
  const auto path = folder_.file("gone/tovel.json");
  shell_.saveAnswer = path;
  saved = studio_.save({}, "json", "e30=");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "open " + path + ": No such file or directory");
}

TEST(StudioBinding, BindsSaveAndUpdateUnderTheServiceName) {
  test::FakeShell shell;
  Bridge bridge;
  ASSERT_TRUE(bindStudio(bridge, std::make_shared<Studio>(shell)).has_value());

  // Without arguments the call still reaches save, where the absent format is refused like an
  // empty one.
  const auto missing = bridge.dispatch("Studio.Save", {}, {});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(*missing.error, "格式无效");

  // Each argument is a JSON text of its own, hence the inner quotes. The fake's default answer
  // cancels, so the value is false.
  const auto cancelled = bridge.dispatch("Studio.Save", {"\"png\"", "\"QUJD\""}, {});
  ASSERT_FALSE(cancelled.error) << *cancelled.error;
  EXPECT_EQ(cancelled.valueJson, "false");

  // The fake has no updater, so updates count as disabled. That is reported as an ordinary value
  // for the page to show, not as an error.
  const auto update = bridge.dispatch("Studio.Update", {}, {});
  ASSERT_FALSE(update.error);
  EXPECT_EQ(update.valueJson, "\"当前版本未启用更新\"");

  // Names outside the two bound ones are refused by the bridge itself.
  const auto version = bridge.dispatch("Studio.Version", {}, {});
  ASSERT_TRUE(version.error);
  EXPECT_EQ(*version.error, "method Studio.Version is not bound");
}

}  // namespace
}  // namespace tovel::host
