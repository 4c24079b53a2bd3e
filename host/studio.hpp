// Studio: the host's one native service, called from the page as "Studio.Save" and "Studio.Update".
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "bridge.hpp"
#include "shell/shell.hpp"

namespace tovel::host {

class Studio {
 public:
  explicit Studio(shell::Shell& shell) : shell_(shell) {}

  // Writes the base64 `data` to a file the user picks in the save dialog. True when written, false when
  // the user cancelled. `format` is the file's extension: exactly "png", "pdf" or "json".
  std::expected<bool, std::string> save(const shell::CallContext& context, const std::string& format,
                                        const std::string& data);

  // Checks the update feed, asks the user, installs a newer version and asks for the relaunch, all
  // within 300 seconds. Answers the text the page shows. Calls run one at a time.
  std::expected<std::string, std::string> update();

 private:
  shell::Shell& shell_;
  std::timed_mutex updating_;
};

// Binds both methods of `studio` as "Studio.Save" and "Studio.Update"; the bridge keeps it alive.
std::expected<void, std::string> bindStudio(Bridge& bridge, std::shared_ptr<Studio> studio);

}  // namespace tovel::host
