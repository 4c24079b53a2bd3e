/*
 * Serves two calls from the page: saving a drawing through the save dialog, and updating the
 * program. Both stop at the first error a step reports, while a user's refusal is an ordinary
 * value and not an error. An update runs check, question, install and relaunch in that order,
 * holding one mutex throughout; saving does not take it.
 */
#include "studio.hpp"

#include "base64.hpp"
#include "file_write.hpp"

namespace tovel::host {
namespace {

bool isSaveFormat(const std::string& format) { return format == "png" || format == "pdf" || format == "json"; }

}  // namespace

std::expected<bool, std::string> Studio::save(const shell::CallContext& context, const std::string& format,
                                              const std::string& data) {
  if (!isSaveFormat(format)) return std::unexpected("格式无效");
  // Decoded before the dialog opens, so bad data fails without asking the user for a path.
  auto bytes = decodeBase64(data);
  if (!bytes) return std::unexpected(bytes.error());

  shell::SaveDialogOptions options;
  // A sheet on the caller's window only when it is on screen; otherwise the dialog runs on its own.
  if (const auto caller = shell_.callerWindow(context); caller && caller->visible) options.parent = caller->id;
  options.title = "保存Tovel图纸";
  options.defaultName = "tovel." + format;
  options.fileType = {format, {format}};
  options.canCreateFolders = false;
  options.showHiddenFiles = false;

  const auto path = shell_.saveDialog(options);
  if (!path) return std::unexpected(path.error());
  if (path->empty()) return false;
  if (auto written = writeWholeFile(*path, *bytes); !written) return std::unexpected(written.error());
  return true;
}

std::expected<std::string, std::string> Studio::update() {
  // One deadline covers the wait for the lock, the check and the install. Time the user spends on
  // the question counts too: an answer after 200 seconds leaves at most 100 for the install.
  const auto deadline = update::Deadline::after(std::chrono::seconds(300));
  // A second call waits for the first, within its own deadline.
  std::unique_lock one(updating_, deadline.at());
  if (!one) return std::unexpected(std::string(update::kDeadlinePassed));
  if (!shell_.updatesEnabled()) return std::string("当前版本未启用更新");

  auto pending = shell_.checkForUpdate(deadline);
  if (!pending) return std::unexpected(pending.error());
  // Two layers: the outer one holds an error, the inner one is empty when there is nothing newer.
  if (!*pending) return std::string("已是最新版本");

  shell::MessageDialogOptions confirm;
  confirm.parent = 0;  // application-modal
  confirm.message = "发现新版本 " + (*pending)->version;
  confirm.detail = "更新后将重新启动，请先保存图纸。";
  confirm.buttons = {"更新并重启", "稍后"};
  confirm.defaultButton = 0;
  confirm.cancelButton = -1;
  const auto chosen = shell_.messageDialog(confirm);
  if (!chosen) return std::unexpected(chosen.error());
  // Only the first button installs; "稍后", Escape or closing the dialog answer alike.
  if (*chosen != 0) return std::string("已取消");

  if (auto installed = shell_.installUpdate(**pending, deadline); !installed) {
    return std::unexpected(installed.error());
  }
  // Reached only with the new version staged, since relaunching earlier would start the old one
  // again.
  shell_.relaunch();
  return std::string("更新完成");
}

std::expected<void, std::string> bindStudio(Bridge& bridge, std::shared_ptr<Studio> studio) {
  auto saved = bridge.bind<std::string, std::string>(
      "Studio.Save", [studio](const shell::CallContext& context, std::string format, std::string data) {
        return studio->save(context, format, data);
      });
  if (!saved) return saved;
  return bridge.bind<>("Studio.Update", [studio](const shell::CallContext&) { return studio->update(); });
}

}  // namespace tovel::host
