// The page folder: the read-only tree of page files built into the executable.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tovel::host {

// Files by their path relative to the folder ("index.html", "icons/a.svg"). Folders are implied by the
// paths of the files inside them.
struct PageFolder {
  std::map<std::string, std::string_view, std::less<>> files;

  const std::string_view* file(std::string_view name) const;
  bool hasFolder(std::string_view name) const;  // "" is the folder itself
};

// The folder that the generated embedding sources fill before the entry runs.
PageFolder& embeddedPageFolder();

// Used by a generated embedding source: a static object of this type adds its files to the embedded
// folder. The texts are string literals and live for the whole run.
struct EmbeddedFiles {
  EmbeddedFiles(std::initializer_list<std::pair<std::string_view, std::string_view>> files);
};

}  // namespace tovel::host
