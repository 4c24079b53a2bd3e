// The desktop application shell as the host sees it: a window with a web view, a private origin that
// serves a file tree, a bridge that carries calls from the page to the host, and native dialogs.
// One implementation per platform lives beside this file (gtk/); the host core only uses this interface.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/deadline.hpp"
#include "update/update_check.hpp"

namespace tovel::shell {

// Identifies one window of the shell; 0 is no window.
using WindowId = std::uint64_t;

// Fixed settings of a window. Zero or empty values mean "the shell's default".
struct WindowSettings {
  std::string title;
  std::string startPath;  // a path under the page's origin, "/" for the root
  int width = 0;          // outer frame, in points
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool developerTools = false;
};

// One answer of the private origin.
struct Response {
  int status = 200;
  std::string contentType;
  std::string_view body;  // points into the page folder, which outlives every request
};

// Answers a request for a path under the page's origin. Runs on the main thread.
using RequestHandler = std::function<Response(std::string_view rawPath)>;

// What the shell knows about where a call came from.
struct CallContext {
  WindowId window = 0;
};

// The outcome of a call: a JSON value, or an error text.
struct CallReply {
  std::string valueJson;  // used when error is empty
  std::optional<std::string> error;
};

// One call from the page: the method as named by the page ("Studio.Save"), each argument as the JSON
// text the page sent, and a reply function that may be called once, from any thread.
struct Call {
  std::string method;
  std::vector<std::string> argumentsJson;
  CallContext context;
  std::function<void(CallReply)> reply;
};

// Receives every call from a page of our own origin. Runs on the main thread; must not block.
using CallHandler = std::function<void(Call)>;

struct CallerWindow {
  WindowId id = 0;
  bool visible = false;  // on screen: shown and not minimised
};

struct FileType {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogOptions {
  WindowId parent = 0;  // attach to this window; 0: run application-modal
  std::string title;
  std::string defaultName;
  FileType fileType;
  bool canCreateFolders = false;
  bool showHiddenFiles = false;
};

struct MessageDialogOptions {
  WindowId parent = 0;
  std::string message;
  std::string detail;
  std::vector<std::string> buttons;
  int defaultButton = 0;
  int cancelButton = -1;  // -1: none named
};

// Everything the host asks of the platform. Methods marked "any thread" may be called from a call's
// own thread; they hand the work to the main thread and wait for it. The rest run on the main thread.
class Shell {
 public:
  virtual ~Shell() = default;

  virtual void setApplicationName(const std::string& name) = 0;
  virtual void servePageFolder(RequestHandler handler) = 0;
  virtual void bindCalls(CallHandler handler) = 0;
  // Runs once on the main thread when windows can be created.
  virtual void whenReady(std::function<void()> callback) = 0;
  virtual WindowId newWindow(const WindowSettings& settings) = 0;
  // Runs the event loop on the main thread until the application quits.
  virtual std::expected<void, std::string> run() = 0;
  // Asks the application to quit in order. Any thread.
  virtual void quit() = 0;
  // Quits in order, then starts the program again; with an update staged, the new version. Any thread.
  virtual void relaunch() = 0;

  // Any thread.
  virtual std::optional<CallerWindow> callerWindow(const CallContext& context) = 0;
  // Any thread. The chosen path, an empty path when cancelled, or an error (the loop has stopped).
  virtual std::expected<std::string, std::string> saveDialog(const SaveDialogOptions& options) = 0;
  // Any thread. The index of the chosen button, or an error.
  virtual std::expected<int, std::string> messageDialog(const MessageDialogOptions& options) = 0;
  // Any thread. Opens an outside address in the system's browser.
  virtual void openExternal(const std::string& address) = 0;

  // The updater's roles. Any thread.
  virtual bool updatesEnabled() = 0;
  // A pending update, none, or an error.
  virtual std::expected<std::optional<update::PendingUpdate>, std::string> checkForUpdate(
      const update::Deadline& deadline) = 0;
  // Leaves the new bundle staged to replace the running one once the process has ended.
  virtual std::expected<void, std::string> installUpdate(const update::PendingUpdate& pending,
                                                         const update::Deadline& deadline) = 0;
};

// The shell of the platform the program was built for.
std::unique_ptr<Shell> makePlatformShell();

}  // namespace tovel::shell
