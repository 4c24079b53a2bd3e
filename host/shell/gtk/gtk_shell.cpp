#include "shell/gtk/gtk_shell.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#ifndef TOVEL_APP_ID
#define TOVEL_APP_ID "io.tovel.Tovel"
#endif

namespace tovel::shell {

std::unique_ptr<Shell> makePlatformShell() { return std::make_unique<gtk::GtkShell>(); }

namespace gtk {
namespace {

gboolean runPosted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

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

}  // namespace

GtkShell::GtkShell() {
  g_set_prgname("tovel");
  app_ = gtk_application_new(TOVEL_APP_ID, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app_, "activate", G_CALLBACK(onActivate), this);
}

GtkShell::~GtkShell() {
  if (networkSession_) g_object_unref(networkSession_);
  if (webContext_) g_object_unref(webContext_);
  g_object_unref(app_);
}

void GtkShell::setApplicationName(const std::string& name) { g_set_application_name(name.c_str()); }

void GtkShell::servePageFolder(RequestHandler handler) { requestHandler_ = std::move(handler); }

void GtkShell::bindCalls(CallHandler handler) { callHandler_ = std::move(handler); }

void GtkShell::whenReady(std::function<void()> callback) { readyCallbacks_.push_back(std::move(callback)); }

void GtkShell::onActivate(GtkApplication*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->ensureWebContext();
  installDefaultMenu(*shell, shell->app_);
  auto callbacks = std::move(shell->readyCallbacks_);
  shell->readyCallbacks_.clear();
  for (auto& callback : callbacks) callback();
}

void GtkShell::ensureWebContext() {
  if (webContext_) return;
  // Fixed per-user folders, so the page's storage survives restarts.
  g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), "tovel", nullptr);
  g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), "tovel", nullptr);
  networkSession_ = webkit_network_session_new(dataDir, cacheDir);
  webContext_ = webkit_web_context_new();
  registerPageScheme(*this, webContext_);
}

WindowId GtkShell::newWindow(const WindowSettings& settings) {
  ensureWebContext();
  WindowSettings effective = settings;
  if (!testHooks_.startPath().empty()) effective.startPath = testHooks_.startPath();
  const WindowId id = nextWindowId_++;
  windows_[id] = createWindow(*this, app_, webContext_, networkSession_, id, effective);
  return id;
}

WindowEntry* GtkShell::findWindow(WindowId id) {
  const auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

WindowEntry* GtkShell::activeWindow() {
  GtkWindow* active = gtk_application_get_active_window(app_);
  for (auto& [id, entry] : windows_) {
    if (entry->window == active) return entry;
  }
  return nullptr;
}

void GtkShell::forgetWindow(WindowId id) {
  const auto it = windows_.find(id);
  if (it == windows_.end()) return;
  delete it->second;
  windows_.erase(it);
}

std::expected<void, std::string> GtkShell::run() {
  if (!gtk_init_check()) {
    stopWaiting();
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(std::string("cannot open the display ") + (display ? display : "(none)"));
  }
  const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
  stopWaiting();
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
  g_application_quit(G_APPLICATION(app_));
}

void GtkShell::relaunch() {
  relaunchAsked_ = true;
  quit();
}

void GtkShell::postToMain(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(work)), deletePosted);
}

}  // namespace gtk
}  // namespace tovel::shell
