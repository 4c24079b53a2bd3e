// The shell's update roles, forwarded to the updater's core, and the build settings it runs with.
#include <cstdlib>
#include <filesystem>

#include "shell/gtk/gtk_shell.hpp"

#ifndef TOVEL_APP_ID
// The same fallback stands in gtk_shell.cpp for the GTK application's id; change both together or
// the updater and the application will use different ids.
#define TOVEL_APP_ID "io.tovel.Tovel"
#endif
#ifndef TOVEL_UPDATE_FEED
#define TOVEL_UPDATE_FEED ""
#endif
#ifndef TOVEL_UPDATE_PUBLIC_KEY
#define TOVEL_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TOVEL_UPDATE_TARGET
#define TOVEL_UPDATE_TARGET ""
#endif
#ifndef TOVEL_BUILD_VERSION
#define TOVEL_BUILD_VERSION "1.3.5"
#endif
#ifndef TOVEL_RELEASE
#define TOVEL_RELEASE 0
#endif

namespace tovel::shell::gtk {

// Runs in the GtkShell constructor's initializer list. It may read the hooks there because
// testHooks_ is declared before updater_ and is therefore built first.
update::UpdateSettings updateSettings(const TestHooks& hooks) {
  update::UpdateSettings settings;
  settings.appId = TOVEL_APP_ID;
  // A non-empty test hook wins over the value built in; the key below follows the same rule.
  settings.feedUrl = hooks.updateFeed().empty() ? TOVEL_UPDATE_FEED : hooks.updateFeed();
  settings.publicKey = hooks.updateKey().empty() ? TOVEL_UPDATE_PUBLIC_KEY : hooks.updateKey();
  settings.target = TOVEL_UPDATE_TARGET;
  settings.buildVersion = TOVEL_BUILD_VERSION;
  settings.releaseBuild = TOVEL_RELEASE;
  const char* environment = std::getenv("TOVEL_ENV");
  // The match is exact: an unset variable or "Production" counts as not production.
  settings.productionEnvironment = environment && std::string_view(environment) == "production";
  std::error_code error;
  // Resolves the link to the real file. With an error code passed, a failure leaves the path empty
  // instead of throwing out of the constructor.
  settings.executable = std::filesystem::canonical("/proc/self/exe", error);
  // The program itself runs the swap after exit (its entry hands that over first thing).
  settings.helperProgram = settings.executable;
  return settings;
}

bool GtkShell::updatesEnabled() { return updater_.enabled(); }

std::expected<std::optional<update::PendingUpdate>, std::string> GtkShell::checkForUpdate(
    const update::Deadline& deadline) {
  return updater_.check(deadline);
}

std::expected<void, std::string> GtkShell::installUpdate(const update::PendingUpdate& pending,
                                                         const update::Deadline& deadline) {
  return updater_.install(pending, deadline);
}

// run() reports the same after a loop that ended with status 0, so the updater can hear this more
// than once in a process.
void GtkShell::onWindowMapped(GtkWidget*, gpointer self) { static_cast<GtkShell*>(self)->updater_.firstRunWentWell(); }

}  // namespace tovel::shell::gtk
