// Writing a tree of files beneath one folder from names that come from a download. Names are checked as
// text, and nothing is ever created through a link: each parent is opened without following links, and
// so is the last component, so a link placed by an earlier entry cannot carry a later one elsewhere.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "update/unique_fd.hpp"

namespace tovel::update {

// `name` cleaned as a slash-separated relative path (repeated slashes and "." dropped, ".." taking back
// the folder before it); none when it is absolute, empty, "." or climbs out.
std::optional<std::string> cleanInsidePath(std::string_view name);

// True when `path` is already such a cleaned path.
bool isCleanInsidePath(std::string_view path);

// True when a link at the cleaned path `linkPath` with this target stays inside the tree: the target is
// relative, not empty, and joined to the link's folder does not climb out.
bool linkStaysInside(std::string_view linkPath, std::string_view target);

class SafeTree {
 public:
  // The tree rooted at an existing folder (itself not a link).
  static std::expected<SafeTree, std::string> open(const std::string& root);

  // Paths below are cleaned inside paths. Folders made on the way get 0755.
  std::expected<void, std::string> makeFolder(std::string_view path);
  std::expected<void, std::string> makeLink(std::string_view path, std::string_view target);
  // A regular file opened for writing with `mode`: created new when `mustBeNew`, else created or emptied.
  std::expected<UniqueFd, std::string> writeFile(std::string_view path, mode_t mode, bool mustBeNew);
  // An existing regular file opened for reading, reached without following any link.
  std::expected<UniqueFd, std::string> readFile(std::string_view path) const;

 private:
  explicit SafeTree(UniqueFd root) : root_(std::move(root)) {}
  // The folder that holds the last component of `path`, and that component.
  std::expected<UniqueFd, std::string> openParent(std::string_view path, bool create, std::string& leaf) const;

  UniqueFd root_;
};

}  // namespace tovel::update
