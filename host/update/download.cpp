/*
 * Fetches one update file into a new local file and accepts it only if its length and signature
 * fit. Each piece that arrives is cut to size, written and hashed in the same callback, so the
 * hash describes the very bytes sent to disk and the file is not read again. Length is settled
 * first, the signature last. A failure after the file is created leaves it at `path`.
 */
#include "update/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovel::update {
namespace {

std::expected<void, std::string> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot write the download: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> downloadSigned(const SignedFile& file, const std::string& path,
                                                const PublicKey& key, const Deadline& deadline,
                                                const HttpOptions& http) {
  if (file.size < 1 || file.size > kMaxUpdateFileBytes) {
    return std::unexpected("the update file's size " + std::to_string(file.size) + " is not between 1 and " +
                           std::to_string(kMaxUpdateFileBytes) + " bytes");
  }
  // O_EXCL and O_NOFOLLOW make this fail if anything, even a link, already stands at `path`.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot create " + path + ": " + std::strerror(errno));

  const auto expected = static_cast<std::uint64_t>(file.size);
  std::uint64_t received = 0;
  Sha256 hash;
  auto fetched = fetch(
      file.url, deadline,
      [&](std::string_view piece) -> std::expected<bool, std::string> {
        // Keep at most one byte past the expected size: enough to know the file is too long.
        const std::uint64_t room = expected - received;
        // With 100 bytes expected and 90 received, room is 10: a piece of 20 is cut to 11,
        // received becomes 101, and false asks for no more.
        const bool tooLong = piece.size() > room;
        if (tooLong) piece = piece.substr(0, room + 1);
        if (auto written = writeAll(fd, piece); !written) return std::unexpected(written.error());
        hash.add(piece.data(), piece.size());
        received += piece.size();
        return !tooLong;
      },
      http);
  // Closed before any result is looked at, so a failed fetch does not leak the descriptor.
  const bool closed = ::close(fd) == 0;
  if (!fetched) return std::unexpected(fetched.error());
  if (!closed) return std::unexpected("cannot write the download: " + std::string(std::strerror(errno)));
  if (received != expected) {
    return std::unexpected("the download of " + file.url + " is " + (received > expected ? "longer" : "shorter") +
                           " than its " + std::to_string(expected) + " bytes");
  }

  StatementFields fields = file.statement;
  // The hash computed here replaces the one in the statement, so signature2 is tested against what
  // was received.
  fields.sha256 = hash.hex();
  return verifyStatement(updateStatement(fields), file.signature2, key);
}

}  // namespace tovel::update
