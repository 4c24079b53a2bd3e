// A folder of the updater's fuzz targets, made once per run under the temporary folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::filesystem::path makeFuzzSandbox(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return std::filesystem::path(::mkdtemp(pattern.data()));
}
