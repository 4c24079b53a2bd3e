/*
 * Unpacks a gzip-compressed tar into a folder, one entry at a time as the stream is read. Each
 * header is copied into plain facts, turned into a plan or refused, and only then carried out
 * through SafeTree, so the path and link rules run before that entry creates anything. The first
 * failure ends the run with an error text. File contents share one byte limit across the whole
 * archive, and the deadline is checked between entries and between blocks.
 */
#include "update/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "update/safe_tree.hpp"

namespace tovel::update {
namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

ArchiveEntry describe(archive_entry* entry) {
  ArchiveEntry facts;
  const char* name = archive_entry_pathname(entry);
  facts.hasName = name != nullptr;
  if (name) facts.name = name;
  facts.mode = archive_entry_perm(entry);
  // Checked before the file type, because a tar hard link can also be reported as a regular file.
  if (archive_entry_hardlink(entry)) {
    facts.type = ArchiveEntry::Type::hardLink;
    return facts;
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      facts.type = ArchiveEntry::Type::file;
      break;
    case AE_IFDIR:
      facts.type = ArchiveEntry::Type::folder;
      break;
    case AE_IFLNK:
      facts.type = ArchiveEntry::Type::link;
      if (const char* target = archive_entry_symlink(entry)) facts.linkTarget = target;
      break;
    default:
      facts.type = ArchiveEntry::Type::other;
  }
  return facts;
}

std::string damaged(archive* a) {
  const char* text = archive_error_string(a);
  return std::string("the update archive is damaged: ") + (text ? text : "unreadable");
}

std::expected<void, std::string> writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    // write may take only part: if 4096 of 65536 bytes go out, the next round sends the remaining
    // 61440. A call interrupted by a signal is repeated with nothing advanced.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(path + ": cannot write: " + std::strerror(errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::expected<EntryPlan, std::string> planArchiveEntry(const ArchiveEntry& entry) {
  // A missing name and one that cleanInsidePath refuses end in the same error; from here on only
  // the cleaned path is used.
  const auto path = entry.hasName ? cleanInsidePath(entry.name) : std::nullopt;
  if (!path) return std::unexpected("the update archive holds an invalid path: \"" + entry.name + "\"");
  EntryPlan plan;
  plan.type = entry.type;
  plan.path = *path;
  switch (entry.type) {
    case ArchiveEntry::Type::file:
      // Keeps the permission bits and drops set-user-ID, set-group-ID and sticky: 04755 becomes
      // 0755. A folder's mode is not carried over.
      plan.mode = entry.mode & 0777;
      return plan;
    case ArchiveEntry::Type::folder:
      return plan;
    case ArchiveEntry::Type::link:
      if (!linkStaysInside(plan.path, entry.linkTarget)) {
        return std::unexpected("the update archive's link " + plan.path + " points outside the archive");
      }
      plan.target = entry.linkTarget;
      return plan;
    case ArchiveEntry::Type::hardLink:
    case ArchiveEntry::Type::other:
      break;
  }
  return std::unexpected("the update archive holds an unsupported entry: " + plan.path);
}

std::expected<void, std::string> unpackArchive(const std::string& archivePath, const std::string& into,
                                               const Deadline& deadline) {
  auto tree = SafeTree::open(into);
  if (!tree) return std::unexpected(tree.error());

  ArchivePtr reader(archive_read_new(), archive_read_free);
  if (!reader) return std::unexpected(std::string("cannot read the update archive"));
  archive* a = reader.get();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  if (archive_read_open_filename(a, archivePath.c_str(), 65536) != ARCHIVE_OK) return std::unexpected(damaged(a));

  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (bool first = true;; first = false) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    // libarchive reads a plain tar as well; only a gzip stream is an update archive.
    if (first && archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
      return std::unexpected(std::string("the update archive is not a gzip stream"));
    }
    if (status == ARCHIVE_EOF) return {};
    // A warning means the header was read with a minor problem, so the entry is still used; other
    // statuses end the run.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::unexpected(damaged(a));
    if (deadline.passed()) return std::unexpected(std::string(kDeadlinePassed));

    auto plan = planArchiveEntry(describe(entry));
    if (!plan) return std::unexpected(plan.error());
    switch (plan->type) {
      case ArchiveEntry::Type::folder:
        if (auto made = tree->makeFolder(plan->path); !made) return std::unexpected(made.error());
        break;
      case ArchiveEntry::Type::link:
        if (auto made = tree->makeLink(plan->path, plan->target); !made) return std::unexpected(made.error());
        break;
      case ArchiveEntry::Type::file: {
        // The owner write bit is added for the time of writing: 0555 is requested as 0755, and
        // fchmod below sets 0555 at the end.
        auto file = tree->writeFile(plan->path, plan->mode | 0200, false);
        if (!file) return std::unexpected(file.error());
        for (;;) {
          const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
          if (n < 0) return std::unexpected(damaged(a));
          if (n == 0) break;
          // total never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and
          // 90 used, a block of 20 is refused before it is written.
          if (static_cast<std::uint64_t>(n) > kMaxUnpackedBytes - total) {
            return std::unexpected("the update archive unpacks to more than " + std::to_string(kMaxUnpackedBytes) +
                                   " bytes");
          }
          total += static_cast<std::uint64_t>(n);
          if (auto written = writeAll(file->get(), buffer.data(), static_cast<std::size_t>(n), plan->path); !written) {
            return written;
          }
          if (deadline.passed()) return std::unexpected(std::string(kDeadlinePassed));
        }
        // fchmod is not subject to the umask, so the file ends with exactly the planned mode.
        // release gives up the descriptor so that it is closed just once, here, where a late write
        // error reported by close can still fail the run.
        if (::fchmod(file->get(), plan->mode) != 0 || ::close(file->release()) != 0) {
          return std::unexpected(plan->path + ": cannot finish the file: " + std::strerror(errno));
        }
        break;
      }
      default:
        return std::unexpected("the update archive holds an unsupported entry: " + plan->path);
    }
  }
}

}  // namespace tovel::update
