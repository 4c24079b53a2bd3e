// The fixed settings of the one main window.
#pragma once

#include "shell/shell.hpp"

namespace tovel::host {

inline shell::WindowSettings mainWindowSettings(bool developerTools) {
  shell::WindowSettings settings;
  settings.title = "Tovel · divo";
  settings.startPath = "/";
  settings.width = 1350;
  settings.height = 890;
  settings.minWidth = 780;
  settings.minHeight = 620;
  settings.developerTools = developerTools;
  return settings;
}

}  // namespace tovel::host
