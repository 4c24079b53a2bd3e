// The host's start-up: name the application, bind Studio, open the main window when the shell is
// ready, and run the shell's loop. Returns the process's exit status.
#pragma once

#include "page_folder.hpp"
#include "shell/shell.hpp"

namespace tovel::host {

struct EntryOptions {
  bool developerTools = false;
  bool handleSignals = true;
};

// `shell` and `folder` must outlive every call, so in the program both live until the process ends.
int runHost(shell::Shell& shell, const PageFolder& folder, const EntryOptions& options);

}  // namespace tovel::host
