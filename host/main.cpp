// The desktop host's entry.
#include "entry.hpp"
#include "shell/shell.hpp"

#ifndef TOVEL_RELEASE
#define TOVEL_RELEASE 0
#endif

int main() {
  // Call threads may still be inside the shell while the process ends, so it is never freed.
  static tovel::shell::Shell* const shell = tovel::shell::makePlatformShell().release();
  tovel::host::EntryOptions options;
  options.developerTools = !TOVEL_RELEASE;
  return tovel::host::runHost(*shell, tovel::host::embeddedPageFolder(), options);
}
