#include "shell/gtk/gtk_shell.hpp"

#include <jsc/jsc.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "shell/crash_log.hpp"

#ifndef TOVEL_APP_ID
#define TOVEL_APP_ID "io.tovel.Tovel"
#endif

namespace tovel::shell {

std::unique_ptr<Shell> makePlatformShell() { return std::make_unique<gtk::GtkShell>(); }

namespace gtk {
namespace {

// Runs `program` in place of this one, without arguments.
std::string execProgram(const std::string& program) {
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  return "cannot open " + program + ": " + std::strerror(errno);
}

// Starts this program again with the arguments it was started with.
std::string execSelf() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < all.size();) {
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  return std::string("cannot relaunch: ") + std::strerror(errno);
}

// The web view's JavaScript engine puts its own fault handlers in place when its first context in
// this process is made, which would otherwise happen on the page's first call. Making one first
// installs the crash log's handler after the engine's, so that ours runs first and passes each crash
// on to it. Only once WebKit has started: a context made before keeps the page from ever loading.
void startCrashLog() {
  adopt(jsc_context_new());
  installCrashLog(applicationLogFolder("tovel"));
}

}  // namespace

GtkShell::GtkShell() : updater_(updateSettings(testHooks_)) {
  g_set_prgname("tovel");
  app_ = adopt(gtk_application_new(TOVEL_APP_ID, G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(onActivate), this);
}

GtkShell::~GtkShell() = default;

void GtkShell::setApplicationName(const std::string& name) { g_set_application_name(name.c_str()); }

void GtkShell::servePageFolder(RequestHandler handler) { requestHandler_ = std::move(handler); }

void GtkShell::bindCalls(CallHandler handler) { callHandler_ = std::move(handler); }

void GtkShell::whenReady(std::function<void()> callback) { readyCallbacks_.push_back(std::move(callback)); }

void GtkShell::onActivate(GtkApplication*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->ensureWebContext();
  installDefaultMenu(*shell, shell->app_.get());
  auto callbacks = std::move(shell->readyCallbacks_);
  shell->readyCallbacks_.clear();
  for (auto& callback : callbacks) callback();
}

void GtkShell::ensureWebContext() {
  if (webContext_) return;
  // Fixed per-user folders, so the page's storage survives restarts.
  g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), "tovel", nullptr);
  g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), "tovel", nullptr);
  networkSession_ = adopt(webkit_network_session_new(dataDir, cacheDir));
  webContext_ = adopt(webkit_web_context_new());
  registerPageScheme(*this, webContext_.get());
  startCrashLog();
}

WindowId GtkShell::newWindow(const WindowSettings& settings) {
  ensureWebContext();
  WindowSettings effective = settings;
  if (!testHooks_.startPath().empty()) effective.startPath = testHooks_.startPath();
  const WindowId id = nextWindowId_++;
  windows_[id] = createWindow(*this, app_.get(), webContext_.get(), networkSession_.get(), id, effective);
  // A window on screen means a new version's first run went well.
  g_signal_connect(windows_[id]->window, "map", G_CALLBACK(onWindowMapped), this);
  return id;
}

WindowEntry* GtkShell::findWindow(WindowId id) {
  const auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowEntry* GtkShell::activeWindow() {
  GtkWindow* active = gtk_application_get_active_window(app_.get());
  for (auto& [id, entry] : windows_) {
    if (entry->window == active) return entry.get();
  }
  return nullptr;
}

void GtkShell::forgetWindow(WindowId id) {
  windows_.erase(id);
}

std::expected<void, std::string> GtkShell::run() {
  // The first start after an update; after a first run that ended too soon, the previous version.
  if (const auto previous = updater_.atStart()) {
    stopWaiting();
    return std::unexpected(execProgram(previous->string()));
  }
  if (!testHooks_.quitBeforeWindow().empty() && testHooks_.quitBeforeWindow() == updater_.runningVersion()) {
    stopWaiting();
    return std::unexpected("test: version " + updater_.runningVersion() + " ends before its window");
  }
  if (!gtk_init_check()) {
    stopWaiting();
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(std::string("cannot open the display ") + (display ? display : "(none)"));
  }
  const int status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  stopWaiting();
  if (status == 0) updater_.firstRunWentWell();
  if (relaunchAsked_) return std::unexpected(execSelf());
  if (status != 0) return std::unexpected("the event loop ended with status " + std::to_string(status));
  return {};
}

void GtkShell::stopWaiting() {
  std::lock_guard lock(pendingMutex_);
  stopped_ = true;
  for (const auto& pending : pending_) pending->fail(kLoopStopped);
}

void GtkShell::quit() {
  postToMain([this] { quitNow(); });
}

void GtkShell::quitNow() {
  // Closing the windows first lets each web view end its page before the loop stops.
  std::vector<GtkWindow*> open;
  for (auto& [id, entry] : windows_) open.push_back(entry->window);
  for (auto* window : open) gtk_window_destroy(window);
  g_application_quit(G_APPLICATION(app_.get()));
}

void GtkShell::relaunch() {
  // With an update staged, re-running this file would start the old version or race the swap: the
  // swap after exit opens the new version instead.
  if (!updater_.relaunchAfterSwap()) relaunchAsked_ = true;
  quit();
}

void GtkShell::postToMain(std::function<void()> work) {
  runWhenIdle(std::move(work));
}

}  // namespace gtk
}  // namespace tovel::shell
