/*
 * Runs the updater for real on a fake bundle: the feed is checked, a delta or archive is fetched,
 * verified and staged, and a helper process swaps the bundles once the updater object is gone.
 * Resetting the updater therefore stands for the application's end, and the tests poll the disk
 * for what the helper does afterwards. The state folder beside the bundle links one run to the
 * next: it holds the work folders, the previous bundle, the first-run marker and the version put
 * back. Later starts are played by new updaters on the same folders.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include "delta_writer.hpp"
#include "update_fixture.hpp"

namespace tovel::update {
namespace {

namespace fs = std::filesystem;
using test::answer;
using test::fileAnswer;
using test::Json;

// Adds the whole way from feed to relaunched bundle. A failed ASSERT inside installAndSwap leaves
// only that helper, and the calling test goes on, so the first failure reported is the one to
// read.
class UpdaterTest : public test::UpdateFixture {
 protected:
  // Checks, installs and lets the swap run with a relaunch, as a quitting application would.
  void installAndSwap(test::FeedServer& server) {
    auto u = updater(server.url("/feed"));
    auto pending = u->check(Deadline::after(60s));
    ASSERT_TRUE(pending.has_value()) << pending.error();
    // The check succeeded; this asks whether it also found something to offer.
    ASSERT_TRUE(pending->has_value());
    auto installed = u->install(**pending, Deadline::after(60s));
    ASSERT_TRUE(installed.has_value()) << installed.error();
    // Has to be asked before the updater is gone, because its end is what sets the helper going.
    // Without it the swap happens but nothing is started.
    ASSERT_TRUE(u->relaunchAfterSwap());
    u.reset();  // the process's end, for the helper
    ASSERT_TRUE(waitFor([&] { return test::readFile(ran_).find("1.3.6") != std::string::npos; }));
    // That the new program has run does not show that the helper has finished, so its cleaning up
    // is awaited as well before a test looks at the state folder.
    ASSERT_TRUE(waitFor([&] { return workFolders().empty(); }));
  }
  // The marker names the new version and how far its first run has come: "swapped" after the swap,
  // "started" once atStart() has seen it.
  std::string markerState() const { return test::readFile(state_ / "first-run"); }
};

TEST_F(UpdaterTest, UpdatesAFakeBundleEndToEndAndRelaunchesTheNewCopy) {
  test::FeedServer server({{"/feed", {fileAnswer(served("feed.json"))}}, {"/archive", {fileAnswer(served())}}});
  // Written only after the server exists, because the manifest contains the server's address; the
  // route above reads the file when asked.
  test::writeFile(served("feed.json"), release(server.url("/archive"), test::tarArchive(test::bundleEntries("1.3.6"))).dump());
  installAndSwap(server);

  EXPECT_EQ(bundleVersionNow(), "1.3.6");
  // One line means one run, and the path is the old program's: the new bundle took the place of
  // the old one.
  EXPECT_EQ(test::readFile(ran_), "1.3.6 " + program_.string() + "\n");
  EXPECT_EQ(test::modeOf(program_), 0755u);
  // 0640 differs from the 0644 a TarEntry has by default, so it shows that modes are carried over
  // from the archive.
  EXPECT_EQ(test::modeOf(bundle_ / "Contents/Resources/notes-1.3.6.txt"), 0640u);
  EXPECT_EQ(test::modeOf(bundle_ / "Contents"), 0755u);
  EXPECT_EQ(fs::read_symlink(bundle_ / "Contents/Resources/current"), "notes-1.3.6.txt");
  // The old bundle is kept until the new version's first run goes well; then it is gone.
  EXPECT_TRUE(fs::exists(state_ / "previous/Tovel.app/Contents/Resources/notes-1.3.5.txt"));
  EXPECT_EQ(markerState(), "version 1.3.6\nstate swapped\n");
  // A second updater plays the new version's first start. Its feed is empty, because looking after
  // the marker needs none.
  auto firstRun = updater("");
  // No value means this program should carry on; a path would name the program to start in its
  // place.
  EXPECT_EQ(firstRun->atStart(), std::nullopt);
  EXPECT_EQ(markerState(), "version 1.3.6\nstate started\n");
  // Ends the trial: the previous bundle and the marker go, and the state folder itself stays
  // behind, empty.
  firstRun->firstRunWentWell();
  EXPECT_EQ(test::listTree(state_), std::vector<std::string>{});
  EXPECT_EQ(test::listTree(apps_).front(), ".Tovel.app.update/");
}

TEST_F(UpdaterTest, AFirstRunThatEndsBeforeItsWindowIsRolledBackAtTheNextStart) {
  test::FeedServer server({{"/feed", {fileAnswer(served("feed.json"))}}, {"/archive", {fileAnswer(served())}}});
  const Json manifest = release(server.url("/archive"), test::tarArchive(test::bundleEntries("1.3.6")));
  test::writeFile(served("feed.json"), manifest.dump());
  installAndSwap(server);

  auto firstRun = updater("");
  // firstRun must stay alive during the next checks, for its existence is what tells other
  // instances that the first run is still going on.
  ASSERT_EQ(firstRun->atStart(), std::nullopt);
  // While the first run still starts, another instance leaves everything as it is.
  EXPECT_EQ(updater("")->atStart(), std::nullopt);
  EXPECT_EQ(bundleVersionNow(), "1.3.6");
  firstRun.reset();  // it ends without a window and without quitting normally

  // The marker still says "started" and nobody holds the run any more, so it counts as failed: the
  // old bundle is put back and the answer is the path to start instead.
  EXPECT_EQ(updater("")->atStart(), program_);
  EXPECT_EQ(bundleVersionNow(), "1.3.5");
  // Remembered beyond this start, so that the feed does not bring back the same version.
  EXPECT_EQ(test::readFile(state_ / "put-back"), "1.3.6\n");
  EXPECT_FALSE(fs::exists(state_ / "previous"));
  EXPECT_FALSE(fs::exists(state_ / "first-run"));

  // The version put back, and any not newer, is not offered again.
  for (const char* version : {"1.3.6", "v1.3.6", "1.3.6-rc.1", "1.3.7"}) {
    // Only the version changes, while the signature still names 1.3.6. That is enough here,
    // because check() does not verify signatures; install() does.
    Json offer = manifest;
    offer["version"] = version;
    test::writeFile(served("feed.json"), offer.dump());
    const auto pending = updater(server.url("/feed"))->check(Deadline::after(60s));
    ASSERT_TRUE(pending.has_value()) << pending.error();
    // The running version is 1.3.5 again, so 1.3.6 would count as an update if it had not been put
    // back. 1.3.6-rc.1 precedes 1.3.6, and only 1.3.7 lies beyond it.
    EXPECT_EQ(pending->has_value(), std::string(version) == "1.3.7") << version;
  }
}

TEST_F(UpdaterTest, EveryFailedInstallLeavesTheBundleAndNoWorkFolder) {
  const std::string good = test::tarArchive(test::bundleEntries("1.3.6"));
  std::string flipped = good;
  // One bit in the middle changes and the length does not, so the size check passes and the
  // signature has to catch it.
  flipped[flipped.size() / 2] ^= 1;
  // The extra entries follow a complete, valid bundle, so each refusal is due to them and not to
  // something missing.
  auto withEntries = [](std::vector<test::TarEntry> extra) {
    auto entries = test::bundleEntries("1.3.6");
    entries.insert(entries.end(), extra.begin(), extra.end());
    return test::tarArchive(entries);
  };
  auto bundleWithout = [](const std::string& name) {
    auto entries = test::bundleEntries("1.3.6");
    std::erase_if(entries, [&](const test::TarEntry& e) { return e.name == name; });
    return test::tarArchive(entries);
  };
  // One way to fail per row. The change, where there is one, is applied to the finished manifest;
  // the error is a piece of the expected message, which shows that the intended check stopped the
  // install and not an earlier one. The archives with bad entries are properly signed, so they get
  // past the signature and reach the unpacking.
  const struct {
    const char* what;
    std::string served;
    std::function<void(Json&)> change;
    const char* error;
  } cases[] = {
      {"a flipped byte", flipped, {}, "not signed"},
      {"another version", good, [&](Json& m) { m["signature2"] = key_.signStatement({"io.tovel.Tovel", FileKind::archive, "darwin-universal", "1.3.7", "", ""}, good); }, "not signed"},
      {"another target", good, [&](Json& m) { m["signature2"] = key_.signStatement({"io.tovel.Tovel", FileKind::archive, "darwin-amd64", "1.3.6", "", ""}, good); }, "not signed"},
      {"another application", good, [&](Json& m) { m["signature2"] = key_.signStatement({"io.tovel.Other", FileKind::archive, "darwin-universal", "1.3.6", "", ""}, good); }, "not signed"},
      {"a size of 0", good, [](Json& m) { m["size"] = 0; }, "not between 1 and"},
      {"one byte short", good, [](Json& m) { m["size"] = m["size"].get<int>() + 1; }, "shorter"},
      {"one byte long", good, [](Json& m) { m["size"] = m["size"].get<int>() - 1; }, "longer"},
      {"an escaping path", withEntries({{"Tovel.app/../../../evil", 'f', "x"}}), {}, "invalid path"},
      {"a link chain", withEntries({{"Tovel.app/d1", 'l', "", "."}, {"Tovel.app/d1/d2", 'l', "", ".."}, {"Tovel.app/d2/evil", 'f', "x"}}), {}, "through a link"},
      {"a hard link", withEntries({{"Tovel.app/hard", 'h', "", "Tovel.app/Contents/Info.plist"}}), {}, "unsupported"},
      {"two top-level entries", withEntries({{"Other.app/", 'd'}}), {}, "no application bundle"},
      {"no bundle at the top", test::tarArchive({{"Tovel/", 'd'}, {"Tovel/x", 'f', "x"}}), {}, "no application bundle"},
      {"no program in the bundle", bundleWithout("Tovel.app/Contents/MacOS/tovel"), {}, "holds no Contents/MacOS/tovel"},
  };
  // Taken once before the loop: no row may alter the bundle, so the same listing holds for all of
  // them.
  const auto before = test::listTree(bundle_);
  for (const auto& c : cases) {
    test::FeedServer server({{"/archive", {fileAnswer(served())}}});
    // Signed as served, but for the flipped byte, which is served after signing.
    Json manifest = release(server.url("/archive"), c.served == flipped ? good : c.served);
    // release() has just written the signed archive to this file; this puts the bytes actually
    // served in its place, which differ only in the flipped row.
    test::writeFile(served(), c.served);
    if (c.change) c.change(manifest);
    auto u = updater("");
    // Skips the feed and decides straight from the manifest, so a failure can come only from the
    // install. The updater therefore needs no feed address.
    const auto pending = decideUpdate(*readManifest(manifest.dump()), "1.3.5", std::nullopt);
    ASSERT_TRUE(pending.has_value() && pending->has_value()) << c.what;
    const auto installed = u->install(**pending, Deadline::after(60s));
    ASSERT_FALSE(installed.has_value()) << c.what;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.what << ": " << installed.error();
    EXPECT_EQ(test::listTree(bundle_), before) << c.what;
    EXPECT_TRUE(workFolders().empty()) << c.what;
    // Looks beside the bundle and one folder above it, where an entry that escaped the unpacking
    // could land.
    EXPECT_FALSE(fs::exists(folder_.path() / "evil") || fs::exists(apps_ / "evil")) << c.what;
  }
}

TEST_F(UpdaterTest, AMissingArchiveIsFetchedOnceAndAPassedDeadlineFailsAtOnce) {
  // No routes at all, so every request is answered with 404.
  test::FeedServer server({});
  const Json manifest = release(server.url("/archive"), "x");
  const auto pending = decideUpdate(*readManifest(manifest.dump()), "1.3.5", std::nullopt);
  auto u = updater("");
  auto installed = u->install(**pending, Deadline::after(60s));
  ASSERT_FALSE(installed.has_value());
  EXPECT_NE(installed.error().find("HTTP status 404"), std::string::npos) << installed.error();
  // A 404 is final and not retried, so there is a single request.
  EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/archive"});

  // This deadline has already passed when install() begins. The count below stays at 1, so it gave
  // up without asking the server.
  installed = u->install(**pending, Deadline(Clock::now()));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), kDeadlinePassed);
  EXPECT_EQ(server.requestedPaths().size(), 1u);
}

TEST_F(UpdaterTest, ReadsAManifestOfExactlyOneMebibyteAndRefusesOneThatRunsLonger) {
  test::FeedServer server({{"/feed", {fileAnswer(served("feed.json"))}}});
  const std::string head = R"({"version": "1.3.6", "url": "https://example.org/a", "signature2": "c2ln", "notes": ")";
  // The limit itself is allowed and one byte more is not.
  for (const std::size_t size : {kMaxManifestBytes, kMaxManifestBytes + 1}) {
    // The notes fill the document up to `size` bytes, so the JSON text ends at its very last byte.
    test::writeFile(served("feed.json"), head + std::string(size - head.size() - 2, 'n') + "\"}");
    const auto pending = updater(server.url("/feed"))->check(Deadline::after(60s));
    // The longer document is valid JSON too, so only its length can be the reason for refusing it.
    EXPECT_EQ(pending.has_value(), size == kMaxManifestBytes) << size;
    if (pending) {
      EXPECT_TRUE(pending->has_value());
    }
  }
}

// Offers the same release in two forms, a small delta and the full archive, and reads from the
// request log which one the updater chose. Nothing here asks for a relaunch, so the swap is seen
// from the bundle's version alone.
class DeltaInstall : public UpdaterTest {
 protected:
  // A manifest offering 1.3.6 as an archive and as `delta` from `from`, signed for `signedFrom`.
  Json offer(test::FeedServer& server, const std::string& delta, const std::string& from,
             const std::string& signedFrom = "") {
    // Writes and signs the full archive as well, so the updater has something to fall back on when
    // the delta is of no use.
    Json manifest = release(server.url("/archive"), test::tarArchive(test::bundleEntries("1.3.6")));
    // Signed below as it is, even if a test has damaged it. signedFrom lets the signature name
    // another starting version than the manifest does; left empty, both agree.
    test::writeFile(served("delta"), delta);
    manifest["deltas"] = {{{"from", from}, {"url", server.url("/delta")}, {"size", delta.size()},
                           {"signature2", key_.signStatement({"io.tovel.Tovel", FileKind::delta, "darwin-universal", "1.3.6",
                                                              signedFrom.empty() ? from : signedFrom, ""}, delta)}}};
    return manifest;
  }
  std::string makeDelta() {
    // Clears what an earlier call left, so the delta describes a freshly built bundle.
    fs::remove_all(folder_.path() / "new");
    test::makeBundle(folder_.path() / "new", "1.3.6");
    // Compares with the bundle as it is on disk now, so it has to be called while 1.3.5 is still
    // installed.
    return *delta::makeBundleDelta(bundle_, folder_.path() / "new/Tovel.app", "1.3.5", "1.3.6");
  }
  void install(const Json& manifest) {
    const auto pending = decideUpdate(*readManifest(manifest.dump()), "1.3.5", std::nullopt);
    auto u = updater("");
    const auto installed = u->install(**pending, Deadline::after(60s));
    ASSERT_TRUE(installed.has_value()) << installed.error();
    u.reset();
    // Waits for both: the new version in place, and the helper finished with its work folder.
    ASSERT_TRUE(waitFor([&] { return workFolders().empty() && bundleVersionNow() == "1.3.6"; }));
  }
};

TEST_F(DeltaInstall, AMatchingDeltaIsUsedInsteadOfTheArchive) {
  test::FeedServer server({{"/archive", {fileAnswer(served())}}, {"/delta", {fileAnswer(served("delta"))}}});
  install(offer(server, makeDelta(), "1.3.5"));
  // The archive was not requested, so the new bundle was built from the old one and the delta
  // alone.
  EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/delta"});
  // The patched bundle must have the same files, folders and links as the one the delta was made
  // from.
  EXPECT_EQ(test::listTree(bundle_), test::listTree(folder_.path() / "new/Tovel.app"));
  EXPECT_EQ(test::modeOf(program_), 0755u);
}

TEST_F(DeltaInstall, ADeltaFromAnotherVersionIsNeverFetched) {
  // The starting version has to match as text. v1.3.5 equals 1.3.5 when versions are compared, yet
  // a delta offered from it is passed over.
  for (const char* from : {"v1.3.5", "1.3.5+build2", "1.3.4"}) {
    // The previous round left 1.3.6 installed, so each round starts again from a new 1.3.5. The
    // state folder lies inside apps_ and goes with it.
    fs::remove_all(apps_);
    program_ = test::makeBundle(apps_, "1.3.5");
    test::FeedServer server({{"/archive", {fileAnswer(served())}}, {"/delta", {fileAnswer(served("delta"))}}});
    install(offer(server, makeDelta(), from));
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/archive"}) << from;
  }
}

TEST_F(DeltaInstall, ADamagedOrWronglySignedDeltaFallsBackToTheArchive) {
  // The first two deltas are damaged before signing, so their signatures hold and reading the
  // delta has to find the fault. The third is intact, but its signature names 1.3.4 while the
  // manifest says 1.3.5, so verification refuses it.
  const struct {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* signedFrom;
  } cases[] = {
      {"one byte longer than its data, signed as it is", [](std::string d) { return d + "!"; }, "1.3.5"},
      {"its index cut short", [](std::string d) { return d.substr(0, 40); }, "1.3.5"},
      {"signed for another starting version", [](std::string d) { return d; }, "1.3.4"},
  };
  for (const auto& c : cases) {
    fs::remove_all(apps_);
    program_ = test::makeBundle(apps_, "1.3.5");
    test::FeedServer server({{"/archive", {fileAnswer(served())}}, {"/delta", {fileAnswer(served("delta"))}}});
    install(offer(server, c.damage(makeDelta()), "1.3.5", c.signedFrom));
    // The order matters: the delta is tried first, and its failure leads to the archive and not to
    // a failed install.
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{"/delta", "/archive"})) << c.what;
    EXPECT_EQ(test::readFile(bundle_ / "Contents/Resources/notes-1.3.6.txt"), "notes of 1.3.6") << c.what;
  }
}

TEST_F(UpdaterTest, ASecondInstallReplacesTheStagedOne) {
  test::FeedServer server({{"/archive", {fileAnswer(served())}}});
  const Json manifest = release(server.url("/archive"), test::tarArchive(test::bundleEntries("1.3.6")));
  const auto pending = decideUpdate(*readManifest(manifest.dump()), "1.3.5", std::nullopt);
  auto u = updater("");
  ASSERT_TRUE(u->install(**pending, Deadline::after(60s)).has_value());
  // The name is kept for comparison: the second install has to stage into a folder of its own and
  // remove this one, so one work folder exists at a time.
  const auto first = workFolders();
  ASSERT_TRUE(u->install(**pending, Deadline::after(60s)).has_value());
  const auto second = workFolders();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first, second);
  // Both installs belong to one updater, and only the second staging is left for the helper to
  // swap in.
  u.reset();
  ASSERT_TRUE(waitFor([&] { return workFolders().empty(); }));
  EXPECT_EQ(bundleVersionNow(), "1.3.6");
  EXPECT_FALSE(fs::exists(ran_));  // no relaunch was asked for
}

TEST_F(UpdaterTest, StartRemovesOnlyTheWorkFoldersNobodyHolds) {
  // A work folder without a lock, as an interrupted install could leave it.
  fs::create_directories(state_ / "work-left");
  test::writeFile(state_ / "work-left/partial", "x");
  fs::create_directories(state_ / "work-held");
  // Held until the test ends. A flock belongs to the opened file and not to the process, so the
  // updater meets it as a stranger's lock even though both run in this process.
  UniqueFd lock(::open((state_ / "work-held/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
  fs::create_directories(state_ / "previous/Tovel.app");  // kept without a marker: left over
  EXPECT_EQ(updater("")->atStart(), std::nullopt);
  EXPECT_EQ(workFolders(), std::vector<std::string>{"work-held"});
  // Without a first-run marker no trial is under way that could need the old bundle, so it is
  // removed.
  EXPECT_FALSE(fs::exists(state_ / "previous"));
}

TEST_F(UpdaterTest, IsEnabledOnlyForASignedReleaseRunFromAWritableBundle) {
  // Each row changes one thing in settings that are otherwise enabled, except the second, which
  // shows that the production environment makes up for a build that is not a release.
  const struct {
    const char* what;
    std::function<void(UpdateSettings&)> change;
    bool enabled;
  } cases[] = {
      {"as built", {}, true},
      {"a development build run as production", [](UpdateSettings& s) { s.releaseBuild = false; s.productionEnvironment = true; }, true},
      {"a development build", [](UpdateSettings& s) { s.releaseBuild = false; }, false},
      {"no feed", [](UpdateSettings& s) { s.feedUrl.clear(); }, false},
      {"no key", [](UpdateSettings& s) { s.publicKey.clear(); }, false},
      {"outside a bundle", [&](UpdateSettings& s) { s.executable = folder_.path() / "bin/tovel"; }, false},
      {"a bundle folder not named .app", [&](UpdateSettings& s) { s.executable = folder_.path() / "Tovel/Contents/MacOS/tovel"; }, false},
  };
  for (const auto& c : cases) {
    UpdateSettings s = settings("https://example.org/updates/update-darwin-universal.json");
    // Works on a copy made for this row, so no change carries over to the next.
    if (c.change) c.change(s);
    EXPECT_EQ(Updater(s).enabled(), c.enabled) << c.what;
  }
  // Nothing is left beside the bundle by the test of its folder.
  EXPECT_EQ(test::listTree(apps_).front(), "Tovel.app/");
  // Outside a bundle the build's version counts.
  UpdateSettings outside = settings("");
  // No bundle can be found from this path, so there is no bundle version to read and the 9.9 set
  // below has to be the answer.
  outside.executable = folder_.path() / "bin/tovel";
  outside.buildVersion = "9.9";
  EXPECT_EQ(Updater(outside).runningVersion(), "9.9");
  EXPECT_EQ(Updater(settings("")).runningVersion(), "1.3.5");
}

}  // namespace
}  // namespace tovel::update
