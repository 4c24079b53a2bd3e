// The desktop host's entry.
#include "entry.hpp"
#include "shell/shell.hpp"
#include "update/swap_helper.hpp"

#ifndef TOVEL_RELEASE
#define TOVEL_RELEASE 0
#endif

int main(int argc, char** argv) {
  // Started again by the updater as its swap after exit: that is all this process does.
  if (const int status = tovel::update::runSwapHelperIfAsked(argc, argv); status >= 0) return status;
  // Call threads may still be inside the shell while the process ends, so it is never freed.
  static tovel::shell::Shell* const shell = tovel::shell::makePlatformShell().release();
  tovel::host::EntryOptions options;
  options.developerTools = !TOVEL_RELEASE;
  return tovel::host::runHost(*shell, tovel::host::embeddedPageFolder(), options);
}
