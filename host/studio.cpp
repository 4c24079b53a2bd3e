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

std::expected<std::string, std::string> Studio::update() { return std::string("当前版本未启用更新"); }

std::expected<void, std::string> bindStudio(Bridge& bridge, std::shared_ptr<Studio> studio) {
  auto saved = bridge.bind<std::string, std::string>(
      "Studio.Save", [studio](const shell::CallContext& context, std::string format, std::string data) {
        return studio->save(context, format, data);
      });
  if (!saved) return saved;
  return bridge.bind<>("Studio.Update", [studio](const shell::CallContext&) { return studio->update(); });
}

}  // namespace tovel::host
