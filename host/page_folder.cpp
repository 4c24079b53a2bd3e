/*
 * Answers lookups from one ordered map, which static EmbeddedFiles objects fill and the lookups
 * only read.
 */
#include "page_folder.hpp"

namespace tovel::host {

const std::string_view* PageFolder::file(std::string_view name) const {
  const auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

bool PageFolder::hasFolder(std::string_view name) const {
  if (name.empty()) return true;
  const std::string prefix = std::string(name) + "/";
  // The slash keeps "icons2/a.svg" from counting as inside "icons". Keys are sorted, so the first
  // one not below "icons/" has that prefix exactly when some file lies in the folder.
  const auto it = files.lower_bound(prefix);
  return it != files.end() && it->first.starts_with(prefix);
}

PageFolder& embeddedPageFolder() {
  static PageFolder folder;  // a function-local static, so no generated initialiser runs before it exists
  return folder;
}

EmbeddedFiles::EmbeddedFiles(std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
  auto& folder = embeddedPageFolder();
  // A name added twice keeps the later text.
  for (const auto& [name, data] : files) folder.files.insert_or_assign(std::string(name), data);
}

}  // namespace tovel::host
