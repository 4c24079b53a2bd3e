#include "file_write.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tovel::host {
namespace {

std::string systemError(const char* operation, const std::string& path, int error) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be `buffer`.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return std::string(operation) + " " + path + ": " + text;
}

}  // namespace

std::expected<void, std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(systemError("write", path, error));
    }
    written += static_cast<std::size_t>(n);
  }
  // A full disk on a network file system may only show at close.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(systemError("close", path, errno));
  return {};
}

}  // namespace tovel::host
