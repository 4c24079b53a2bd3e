/*
 * Creates and opens files, folders and links below one root folder. Every path passes
 * isCleanInsidePath in openParent, which then opens the folders one by one, each relative to the
 * descriptor of the one before and none through a symbolic link; the calling method handles the
 * last name inside that parent. Because descriptors are held instead of joined paths, a folder
 * swapped for a link during the walk is not followed. cleanInsidePath and linkStaysInside work on
 * text alone and touch no file.
 */
#include "update/safe_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tovel::update {
namespace {

// Empty parts between slashes are kept, but a trailing slash adds none: a//b/ gives a, an empty
// part and b. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string failure(std::string_view path, const char* what, int error) {
  return std::string(path) + ": " + what + ": " + std::strerror(error);
}

UniqueFd openFolderAt(int at, const std::string& name) {
  return UniqueFd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens the folder `name` in `at`, making it when it is missing.
std::expected<UniqueFd, std::string> enterFolder(int at, const std::string& name, bool create,
                                                 std::string_view path) {
  UniqueFd next = openFolderAt(at, name);
  if (!next && errno == ENOENT && create) {
    // EEXIST is no failure: something else made the name in the meantime, and the second open
    // decides whether it is a folder.
    if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) return std::unexpected(failure(path, "cannot make a folder", errno));
    next = openFolderAt(at, name);
    // Exactly 0755, whatever the process's file-creation mask.
    if (next) ::fchmod(next.get(), 0755);
  }
  if (!next) {
    // Systems differ in which of these errors a link gives under O_NOFOLLOW with O_DIRECTORY, so
    // both count as a refusal.
    if (errno == ELOOP || errno == ENOTDIR) {
      return std::unexpected(std::string(path) + ": refused to write through a link or a file");
    }
    return std::unexpected(failure(path, "cannot open a folder", errno));
  }
  return next;
}

}  // namespace

std::optional<std::string> cleanInsidePath(std::string_view name) {
  // A zero byte would cut the name short once it reaches the system.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> kept;
  for (const auto part : splitPath(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing above the root rejects the name even if later parts would come back down: a/../b
      // gives b, but a/../../b gives none.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return std::nullopt;
  std::string clean;
  for (const auto part : kept) {
    if (!clean.empty()) clean.push_back('/');
    clean.append(part);
  }
  return clean;
}

bool isCleanInsidePath(std::string_view path) {
  const auto clean = cleanInsidePath(path);
  return clean && *clean == path;
}

bool linkStaysInside(std::string_view linkPath, std::string_view target) {
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) return false;
  // A target is resolved from the folder that holds the link. For a/b/link, the target ../../x
  // walks a, b, .., .., x with depths 1, 2, 1, 0, 1 and stays inside; one more .. would reach -1
  // and fail.
  const auto slash = linkPath.rfind('/');
  const std::string joined = slash == std::string_view::npos
                                 ? std::string(target)
                                 : std::string(linkPath.substr(0, slash)) + "/" + std::string(target);
  // Walked as text; the tree's own root still counts as inside.
  int depth = 0;
  for (const auto part : splitPath(joined)) {
    if (part.empty() || part == ".") continue;
    depth += part == ".." ? -1 : 1;
    if (depth < 0) return false;
  }
  return true;
}

std::expected<SafeTree, std::string> SafeTree::open(const std::string& root) {
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(failure(root, "cannot open the folder", errno));
  return SafeTree(std::move(fd));
}

std::expected<UniqueFd, std::string> SafeTree::openParent(std::string_view path, bool create,
                                                          std::string& leaf) const {
  if (!isCleanInsidePath(path)) return std::unexpected(std::string(path) + ": not a path inside the folder");
  const auto parts = splitPath(path);
  // A duplicate, so that replacing it in the loop closes the folders already passed and leaves
  // root_ open.
  UniqueFd at(::dup(root_.get()));
  if (!at) return std::unexpected(failure(path, "cannot open the folder", errno));
  // Stops before the last part, which goes to the caller as leaf; for a single name the parent is
  // the root itself.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = enterFolder(at.get(), std::string(parts[i]), create, path);
    if (!next) return std::unexpected(next.error());
    at = std::move(*next);
  }
  leaf = std::string(parts.back());
  return at;
}

std::expected<void, std::string> SafeTree::makeFolder(std::string_view path) {
  std::string leaf;
  auto parent = openParent(path, true, leaf);
  if (!parent) return std::unexpected(parent.error());
  auto folder = enterFolder(parent->get(), leaf, true, path);
  if (!folder) return std::unexpected(folder.error());
  return {};
}

std::expected<void, std::string> SafeTree::makeLink(std::string_view path, std::string_view target) {
  std::string leaf;
  auto parent = openParent(path, true, leaf);
  if (!parent) return std::unexpected(parent.error());
  if (::symlinkat(std::string(target).c_str(), parent->get(), leaf.c_str()) != 0) {
    return std::unexpected(failure(path, "cannot make the link", errno));
  }
  return {};
}

std::expected<UniqueFd, std::string> SafeTree::writeFile(std::string_view path, mode_t mode, bool mustBeNew) {
  std::string leaf;
  auto parent = openParent(path, true, leaf);
  if (!parent) return std::unexpected(parent.error());
  // O_NOFOLLOW guards just the last name; openParent has covered the folders above it. With
  // mustBeNew an existing name of any kind fails. Otherwise an existing file is emptied and keeps
  // its permissions, since mode applies only on creation, less the process's mask.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (mustBeNew ? O_EXCL : O_TRUNC);
  UniqueFd fd(::openat(parent->get(), leaf.c_str(), flags, mode));
  if (!fd) {
    if (errno == ELOOP) return std::unexpected(std::string(path) + ": refused to write through a link");
    return std::unexpected(failure(path, "cannot create the file", errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(std::string(path) + ": not a regular file");
  }
  // Back to blocking writes; O_NONBLOCK only kept a special file from holding up the open.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::expected<UniqueFd, std::string> SafeTree::readFile(std::string_view path) const {
  const auto missing = [&] { return std::string(path) + ": missing or not a regular file"; };
  std::string leaf;
  auto parent = openParent(path, false, leaf);
  // No folder is made for a read, and a refused link on the way gives the same text as a missing
  // file.
  if (!parent) return std::unexpected(missing());
  UniqueFd fd(::openat(parent->get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::unexpected(missing());
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace tovel::update
