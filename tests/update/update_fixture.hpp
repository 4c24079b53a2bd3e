// A fake bundle of version 1.3.5 in a folder of its own, an updater for it with a throwaway key, and
// signed releases served from a scripted feed server.
#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "feed_server.hpp"
#include "fixtures.hpp"
#include "update/updater.hpp"

namespace tovel::test {

class UpdateFixture : public ::testing::Test {
 protected:
  TempFolder folder_;
  const fs::path apps_ = folder_.path() / "apps";
  const fs::path bundle_ = apps_ / "Tovel.app";
  const fs::path state_ = apps_ / ".Tovel.app.update";
  const fs::path ran_ = folder_.path() / "ran";
  fs::path program_;
  TestKey key_;

  void SetUp() override {
    program_ = makeBundle(apps_, "1.3.5");
    // The fake bundle's program notes each run here, through the swap helper's environment.
    ::setenv("TOVEL_TEST_RAN", ran_.c_str(), 1);
  }

  update::UpdateSettings settings(const std::string& feed) const {
    update::UpdateSettings s;
    s.appId = "io.tovel.Tovel";
    s.feedUrl = feed;
    s.publicKey = key_.publicKey();
    s.target = "darwin-universal";
    s.buildVersion = "1.3.5";
    s.releaseBuild = true;
    s.executable = program_;
    s.helperProgram = fs::canonical("/proc/self/exe");
    return s;
  }
  std::unique_ptr<update::Updater> updater(const std::string& feed) const {
    return std::make_unique<update::Updater>(settings(feed));
  }

  // Writes `archive` to a file to serve and answers the manifest offering it as `version`.
  Json release(const std::string& url, const std::string& archive, const std::string& version = "1.3.6",
               const std::string& servedName = "archive.tar.gz") const {
    writeFile(folder_.path() / servedName, archive);
    return {{"version", version}, {"url", url}, {"size", archive.size()},
            {"signature2", key_.signStatement({"io.tovel.Tovel", update::FileKind::archive, "darwin-universal",
                                               version, "", ""}, archive)}};
  }
  std::string served(const std::string& name = "archive.tar.gz") const { return (folder_.path() / name).string(); }

  // The work folders beside the bundle.
  std::vector<std::string> workFolders() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(state_, error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename().string().starts_with("work-")) names.push_back(it->path().filename().string());
    }
    return names;
  }
  // Waits for the swap after exit: the fake program of the new version has run, or the helper is done.
  bool waitFor(const std::function<bool()>& done) const;
  std::string bundleVersionNow() const;
};

}  // namespace tovel::test
