/*
 * Tests the update command as the user meets it: Studio::update() checks the feed, asks through
 * the shell's dialog, installs, and requests the relaunch. The shell is a fake that answers the
 * dialog from messageAnswer and records dialogs and events, while the updater, the feed server and
 * the bundle on disk do real work. offer() sets up the feed and the updater and has to come before
 * update(). The returned texts are what the user reads, so they are compared exactly.
 */
#include <atomic>
#include <thread>

#include "fake_shell.hpp"
#include "studio.hpp"
#include "update_fixture.hpp"

namespace tovel::host {
namespace {

namespace fs = std::filesystem;
using test::fileAnswer;

class StudioUpdate : public test::UpdateFixture {
 protected:
  void SetUp() override {
    // Comes first, since it creates the bundle that the updater's settings point to. The archive
    // is then put in place because offer() reads it back.
    UpdateFixture::SetUp();
    test::writeFile(served(), test::tarArchive(test::bundleEntries("1.3.6")));
  }
  // Serves a manifest offering `version`, and makes the shell's updater read it.
  void offer(const std::string& version) {
    // The archive holds 1.3.6 whatever version is offered; only the manifest and its signature
    // follow the argument. release() also writes the archive's bytes back to the file they came
    // from.
    test::writeFile(served("feed.json"), release(server_.url("/archive"), test::readFile(served()), version).dump());
    useUpdater(settings(server_.url("/feed")));
  }
  // The shell holds a plain pointer to the updater, which updater_ keeps alive. Replacing it
  // destroys the previous one, so no update may be running at that moment.
  void useUpdater(const update::UpdateSettings& settings) {
    updater_ = std::make_unique<update::Updater>(settings);
    shell_.updater = updater_.get();
  }

  // Routes name files that do not exist yet; they are read when requested, so a test can change
  // what is served while the server runs.
  test::FeedServer server_{{{"/feed", {fileAnswer(served("feed.json"))}}, {"/archive", {fileAnswer(served())}}}};
  test::FakeShell shell_;
  // Declared after shell_, which it refers to, so that the shell is built before it and destroyed
  // after it.
  Studio studio_{shell_};
  std::unique_ptr<update::Updater> updater_;
};

TEST_F(StudioUpdate, AnswersNotEnabledWithoutAnyRequest) {
  test::writeFile(served("feed.json"), "{}");
  auto outside = settings(server_.url("/feed"));
  outside.executable = folder_.path() / "bin/tovel";
  // Two reasons for being disabled: a program outside a bundle, and a build that is not a release.
  // The feed is reachable in both cases, so the empty request log shows that it was not tried.
  for (const auto& s : {outside, [&] { auto d = settings(server_.url("/feed")); d.releaseBuild = false; return d; }()}) {
    useUpdater(s);
    const auto answer = studio_.update();
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "当前版本未启用更新");
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(StudioUpdate, AnswersUpToDateWithOnlyTheFeedFetched) {
  for (const char* version : {"1.3.5", "v1.3.5", "1.3.4"}) {
    offer(version);
    const auto answer = studio_.update();
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "已是最新版本") << version;
  }
  // One request per call and none for the archive: being up to date is decided from the manifest
  // alone.
  EXPECT_EQ(server_.requestedPaths(), (std::vector<std::string>{"/feed", "/feed", "/feed"}));
  EXPECT_TRUE(shell_.messageDialogs.empty());
}

TEST_F(StudioUpdate, AsksTheUserAndDeclinesForLaterEscapeOrClosingLeavingNothingBehind) {
  offer("1.3.6");
  // 1 is the index of the second button; -1 is what the dialog gives when it is dismissed without
  // a button, as the cancelButton checked below says.
  for (const int chosen : {1, -1}) {
    shell_.messageAnswer = chosen;
    const auto answer = studio_.update();
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "已取消") << chosen;
  }
  ASSERT_EQ(shell_.messageDialogs.size(), 2u);
  const auto& dialog = shell_.messageDialogs[0];
  EXPECT_EQ(dialog.parent, 0u);
  EXPECT_EQ(dialog.message, "发现新版本 1.3.6");
  EXPECT_EQ(dialog.detail, "更新后将重新启动，请先保存图纸。");
  EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"更新并重启", "稍后"}));
  EXPECT_EQ(dialog.defaultButton, 0);
  EXPECT_EQ(dialog.cancelButton, -1);
  EXPECT_EQ(server_.requestedPaths(), (std::vector<std::string>{"/feed", "/feed"}));
  // The list is sorted and "." comes before "T", so a leftover .Tovel.app.update folder would be
  // first.
  EXPECT_EQ(test::listTree(apps_).front(), "Tovel.app/");  // no work folder, no state beside the bundle
  EXPECT_EQ(std::find(shell_.events.begin(), shell_.events.end(), "relaunch"), shell_.events.end());
}

TEST_F(StudioUpdate, InstallsAndAsksForTheRelaunchOnTheFirstButton) {
  offer("v1.3.6");
  const auto answer = studio_.update();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, "更新完成");
  // The version is shown as the feed writes it, with its "v".
  EXPECT_EQ(shell_.messageDialogs.at(0).message, "发现新版本 v1.3.6");
  EXPECT_EQ(shell_.events.back(), "relaunch");
  EXPECT_EQ(server_.requestedPaths(), (std::vector<std::string>{"/feed", "/archive"}));
  updater_.reset();  // the application ends
  // The swap happens in a helper process of its own, so its effect is polled for and not expected
  // at once.
  ASSERT_TRUE(waitFor([&] { return test::readFile(ran_).find("1.3.6") != std::string::npos; }));
}

TEST_F(StudioUpdate, PassesOnFailuresOfTheCheckTheDialogAndTheInstall) {
  // The repeated version makes the manifest unreadable, so the failure comes from the check,
  // before any dialog.
  test::writeFile(served("feed.json"), R"({"version": "1.3.6", "version": "1.3.7", "url": "u"})");
  useUpdater(settings(server_.url("/feed")));
  auto answer = studio_.update();
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("given twice"), std::string::npos) << answer.error();

  offer("1.3.6");
  // Now the feed is good and the dialog itself fails; its error has to reach the caller unchanged.
  shell_.messageAnswer = std::unexpected(std::string("the event loop has stopped"));
  answer = studio_.update();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "the event loop has stopped");

  shell_.messageAnswer = 0;
  // Replaces the archive after the manifest recorded its size and signature. These 22 bytes end
  // before the promised size, so the install fails although the user agreed.
  test::writeFile(served(), "not the signed archive");
  answer = studio_.update();
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("shorter"), std::string::npos) << answer.error();
  EXPECT_EQ(std::find(shell_.events.begin(), shell_.events.end(), "relaunch"), shell_.events.end());
  EXPECT_EQ(bundleVersionNow(), "1.3.5");
}

TEST_F(StudioUpdate, RunsConcurrentCallsOneAtATime) {
  offer("1.3.6");
  shell_.messageAnswer = 1;
  // asking counts the dialogs open at the moment and most keeps the highest count seen.
  std::atomic<int> asking{0}, most{0};
  shell_.whileAsking = [&] {
    most = std::max(most.load(), ++asking);
    // Holds the dialog open for a while, so that calls not kept apart would overlap and raise the
    // count to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --asking;
  };
  std::vector<std::thread> calls;
  // The dialog answer of 1 declines, so each call ends without an install and the next one still
  // finds an update to ask about.
  for (int i = 0; i < 4; ++i) calls.emplace_back([&] { EXPECT_EQ(studio_.update().value_or("failed"), "已取消"); });
  for (auto& call : calls) call.join();
  EXPECT_EQ(most.load(), 1);
  // Four dialogs for four calls: the waiting ones run in their turn and are neither dropped nor
  // merged.
  EXPECT_EQ(shell_.messageDialogs.size(), 4u);
}

}  // namespace
}  // namespace tovel::host
