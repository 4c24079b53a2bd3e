#include "entry.hpp"

#include <memory>

#include "bridge.hpp"
#include "log_line.hpp"
#include "main_window_settings.hpp"
#include "page_serving.hpp"
#include "quit_signals.hpp"
#include "studio.hpp"

namespace tovel::host {

int runHost(shell::Shell& shell, const PageFolder& folder, const EntryOptions& options) {
  shell.servePageFolder([&folder](std::string_view path) { return servePage(folder, path); });
  shell.setApplicationName("Tovel");

  // The shell keeps the bridge, and with it Studio, for as long as calls can arrive.
  auto bridge = std::make_shared<Bridge>();
  if (auto bound = bindStudio(*bridge, std::make_shared<Studio>(shell)); !bound) {
    logLine("cannot bind Studio: " + bound.error());
    return 1;
  }
  attachBridge(shell, bridge);

  const auto settings = mainWindowSettings(options.developerTools);
  shell.whenReady([&shell, settings, signals = options.handleSignals] {
    // Installed once the shell has started, so no library's own handler replaces ours.
    if (signals) installQuitSignals([&shell] { shell.quit(); });
    shell.newWindow(settings);
  });

  if (auto ran = shell.run(); !ran) {
    logLine(ran.error());
    return 1;
  }
  return 0;
}

}  // namespace tovel::host
