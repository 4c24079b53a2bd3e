// Writing a saved file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tovel::host {

// Writes `bytes` to `path` in one whole-file write. A new file is created readable and writable by its
// owner only (0600 less the file-creation mask); an existing file is truncated and keeps its mode.
// Fails with the file system's error text, for instance "open /a/b.png: Permission denied".
std::expected<void, std::string> writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tovel::host
