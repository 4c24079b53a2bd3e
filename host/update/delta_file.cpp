/*
 * Turns an old bundle and a delta file into a new bundle, in two stages. readDeltaIndex checks the
 * header, inflates and parses the index, tests each entry and works out where its data lies, all
 * without writing. buildFromDelta then needs that checked index, since it relies on the sizes
 * being non-negative and on dataOffset being set. It makes each entry in index order, and file
 * contents pass through a BuiltFile, which limits, hashes and writes them. One byte budget is
 * shared by all files of a build.
 */
#include "update/delta_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "update/binary_patch.hpp"
#include "update/inflate_reader.hpp"
#include "update/leb128.hpp"
#include "update/safe_tree.hpp"
#include "update/statement.hpp"
#include "update/strict_json.hpp"

namespace tovel::update {
namespace {

std::unexpected<std::string> damaged(const std::string& why) { return std::unexpected("damaged delta: " + why); }

std::expected<std::string, std::string> readAt(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  // pread may return less than asked, hence the loop. Reaching the end of the file is no error
  // here: the result is just shorter, which suits a header read that may ask for more than a tiny
  // file holds.
  while (got < count) {
    const ssize_t n = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string("cannot read the delta: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::expected<std::string, std::string> inflateIndex(int fd, std::uint64_t offset, std::uint64_t length) {
  InflateReader reader(fd, offset, length);
  std::string text;
  char piece[1 << 16];
  for (;;) {
    auto got = reader.read(piece, sizeof piece);
    if (!got) return damaged("its index is unreadable: " + got.error());
    if (*got == 0) break;
    // Tested before appending, so the text never grows past the limit and the subtraction cannot
    // wrap. A small compressed index therefore cannot inflate into unbounded memory.
    if (*got > kMaxDeltaIndexBytes - text.size()) return damaged("its index is longer than 16777216 bytes");
    text.append(piece, *got);
  }
  if (!reader.endedExactly()) return damaged("its index does not fill its length");
  return text;
}

DeltaEntry readEntry(MemberReader& members) {
  // Nothing is checked here: readDeltaIndex asks its reader for an error once the whole list is
  // read, and uses no entry before that.
  DeltaEntry entry;
  members.text("path", entry.path);
  members.boolean("dir", entry.dir);
  members.text("link", entry.link);
  members.unsigned32("mode", entry.mode);
  members.integer("size", entry.size);
  members.text("sha256", entry.sha256);
  members.text("from", entry.from);
  members.integer("data", entry.data);
  return entry;
}

// The rules of one entry that need nothing but the entry itself.
std::expected<void, std::string> checkEntry(const DeltaEntry& e) {
  const std::string name = "entry \"" + e.path + "\"";
  if (!isCleanInsidePath(e.path)) return damaged(name + " has an invalid path");
  if (e.size < 0 || e.data < 0) return damaged(name + " has a negative size");
  const bool isLink = !e.link.empty();
  if (e.dir && isLink) return damaged(name + " is both a folder and a link");
  // Folders and links carry no content. A file needs an old file, data or both, so even an empty
  // file without `from` must bring data, namely a DEFLATE stream that yields nothing.
  if (e.dir || isLink) {
    if (e.size != 0 || e.data != 0 || !e.from.empty()) return damaged(name + " is a folder or link with content");
  } else if (e.from.empty() && e.data == 0) {
    return damaged(name + " is a file with nothing to build it from");
  }
  if (!e.from.empty() && !isCleanInsidePath(e.from)) return damaged(name + " builds from an invalid path");
  if (isLink && !linkStaysInside(e.path, e.link)) {
    return std::unexpected("the delta's link " + e.path + " points outside the bundle");
  }
  return {};
}

// Takes the bytes of one built file: at most its size, hashed on the way, counted against the total.
class BuiltFile {
 public:
  BuiltFile(int fd, std::uint64_t size, std::uint64_t& budget) : fd_(fd), size_(size), budget_(budget) {}

  std::expected<void, std::string> write(const char* bytes, std::size_t count) {
    // written_ never exceeds size_, so the subtraction cannot wrap. Both limits are tested before
    // the first byte goes out, so a refused piece leaves the file as it was.
    if (count > size_ - written_) return std::unexpected(std::string("it writes more than the file's size"));
    if (count > budget_) return std::unexpected(std::string("the built files are too large"));
    for (std::size_t done = 0; done < count;) {
      const ssize_t n = ::write(fd_, bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(std::string("cannot write: ") + std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    hash_.add(bytes, count);
    written_ += count;
    budget_ -= count;
    return {};
  }
  // The length is compared first, so a file that came out short fails whatever its hash.
  bool matches(const std::string& sha256) { return written_ == size_ && hash_.hex() == sha256; }

 private:
  int fd_;
  std::uint64_t size_;
  // A reference to the caller's counter, which must outlive this object; what one file uses is
  // gone for the next.
  std::uint64_t& budget_;
  std::uint64_t written_ = 0;
  Sha256 hash_;
};

std::expected<void, std::string> copyStream(int from, BuiltFile& out) {
  char piece[1 << 16];
  for (;;) {
    // Reads from the descriptor's current offset, so it relies on `from` being freshly opened.
    const ssize_t n = ::read(from, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string("cannot read the old file: ") + std::strerror(errno));
    if (n == 0) return {};
    if (auto written = out.write(piece, static_cast<std::size_t>(n)); !written) return written;
  }
}

std::expected<void, std::string> inflateInto(int fd, const DeltaEntry& e, BuiltFile& out) {
  // A stream that stops early is not noticed here; the size and hash test in buildFile catches it.
  InflateReader reader(fd, e.dataOffset, static_cast<std::uint64_t>(e.data));
  char piece[1 << 16];
  for (;;) {
    auto got = reader.read(piece, sizeof piece);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return {};
    if (auto written = out.write(piece, *got); !written) return written;
  }
}

std::expected<void, std::string> buildFile(int fd, const DeltaEntry& e, const SafeTree& oldTree, SafeTree& newTree,
                                           std::uint64_t& budget) {
  UniqueFd old;
  std::uint64_t oldSize = 0;
  if (!e.from.empty()) {
    auto opened = oldTree.readFile(e.from);
    struct stat info {};
    if (!opened || ::fstat(opened->get(), &info) != 0) {
      return std::unexpected("the delta needs the old file " + e.from + ", which is missing or not a regular file");
    }
    old = std::move(*opened);
    oldSize = static_cast<std::uint64_t>(info.st_size);
  }
  // The owner's write bit is added while the file is being filled and dropped again by fchmod
  // below: mode 0555 is created as 0755 and ends as 0555.
  auto created = newTree.writeFile(e.path, (e.mode & 0777) | 0200, true);
  if (!created) return std::unexpected(created.error());
  BuiltFile out(created->get(), static_cast<std::uint64_t>(e.size), budget);

  std::expected<void, std::string> built;
  // Three ways to build: no old file means the data is the whole content, an old file without data
  // is copied, and an old file with data is patched.
  if (!old) built = inflateInto(fd, e, out);
  else if (e.data == 0) built = copyStream(old.get(), out);
  else {
    built = applyPatch(fd, e.dataOffset, static_cast<std::uint64_t>(e.data), old.get(), oldSize,
                       static_cast<std::uint64_t>(e.size),
                       [&out](const char* bytes, std::size_t count) { return out.write(bytes, count); });
  }
  // The hash covers the finished content, so a different old file is caught here even when the
  // patch applied without an error.
  if (!built || !out.matches(e.sha256)) {
    return std::unexpected("the delta made " + e.path + " wrong" + (built ? std::string() : ": " + built.error()));
  }
  // fchmod sets the exact bits whatever the umask took away. The result of close is tested because
  // a write error may only show up there.
  if (::fchmod(created->get(), e.mode & 0777) != 0 || ::close(created->release()) != 0) {
    return std::unexpected(e.path + ": cannot finish the file: " + std::strerror(errno));
  }
  return {};
}

}  // namespace

std::expected<DeltaIndex, std::string> readDeltaIndex(int fd, std::uint64_t fileSize, const std::string& from,
                                                      const std::string& version) {
  auto head = readAt(fd, 0, kDeltaMagic.size() + kMaxLeb128Bytes);
  if (!head) return std::unexpected(head.error());
  if (!std::string_view(*head).starts_with(kDeltaMagic)) return std::unexpected(std::string("not a delta file"));
  std::size_t at = kDeltaMagic.size();
  const auto nextByte = [&]() -> std::optional<std::uint8_t> {
    if (at >= head->size()) return std::nullopt;
    return static_cast<std::uint8_t>((*head)[at++]);
  };
  const auto indexLength = readLeb128(nextByte);
  if (!indexLength) return damaged("unreadable index length");
  // Relies on `fileSize` being the real size of the open file: `at` counts bytes already read from
  // it, so the subtraction cannot wrap.
  if (*indexLength > fileSize - at) return damaged("its index runs past the end of the file");

  auto text = inflateIndex(fd, at, *indexLength);
  if (!text) return std::unexpected(text.error());
  auto parsed = parseStrictJson(*text);
  if (!parsed) return damaged("its index is not valid JSON: " + parsed.error());
  if (!parsed->is_object()) return damaged("its index is not a JSON object");

  DeltaIndex index;
  MemberReader members(*parsed, "");
  members.text("from", index.from);
  members.text("version", index.version);
  members.list("entries", [&index](MemberReader& entry) { index.entries.push_back(readEntry(entry)); });
  if (!members.error().empty()) return damaged("its index is not valid: " + members.error());
  if (index.from != from || index.version != version) {
    return std::unexpected("the delta goes from " + index.from + " to " + index.version + ", not from " + from +
                           " to " + version);
  }

  std::set<std::string> seen;
  // Bytes of the data area not yet given to an entry. With fileSize 1000, `at` 25 and an index of
  // 175, left is 800; entries of 300 and 500 bytes get offsets 200 and 500, and left ends at 0.
  std::uint64_t left = fileSize - at - *indexLength;
  for (auto& entry : index.entries) {
    if (auto checked = checkEntry(entry); !checked) return std::unexpected(checked.error());
    if (!seen.insert(entry.path).second) return damaged("entry \"" + entry.path + "\" is given twice");
    const auto data = static_cast<std::uint64_t>(entry.data);
    if (data > left) return damaged("entry \"" + entry.path + "\" has more data than the file");
    entry.dataOffset = fileSize - left;
    left -= data;
  }
  if (left != 0) return damaged("its data area does not end at the end of the file");
  return index;
}

std::expected<void, std::string> buildFromDelta(int fd, const DeltaIndex& index, const std::string& oldBundle,
                                                const std::string& newBundle, const Deadline& deadline,
                                                std::uint64_t maxTotalBytes) {
  auto oldTree = SafeTree::open(oldBundle);
  if (!oldTree) return std::unexpected(oldTree.error());
  // mkdir fails if the path exists, so a build never mixes with older contents. The chmod after it
  // restores the bits that the umask removed.
  if (::mkdir(newBundle.c_str(), 0755) != 0) return std::unexpected(newBundle + ": " + std::strerror(errno));
  ::chmod(newBundle.c_str(), 0755);
  auto newTree = SafeTree::open(newBundle);
  if (!newTree) return std::unexpected(newTree.error());

  std::uint64_t budget = maxTotalBytes;
  for (const auto& entry : index.entries) {
    // Looked at between entries, so a file already being built runs to its end. On any failure the
    // folder keeps what was made so far.
    if (deadline.passed()) return std::unexpected(std::string(kDeadlinePassed));
    std::expected<void, std::string> made;
    if (entry.dir) made = newTree->makeFolder(entry.path);
    else if (!entry.link.empty()) made = newTree->makeLink(entry.path, entry.link);
    else made = buildFile(fd, entry, *oldTree, *newTree, budget);
    if (!made) return made;
  }
  return {};
}

}  // namespace tovel::update
