/*
 * Feeds zlib from one stretch of a file in pieces of up to 64 KiB and hands out the inflated bytes
 * in amounts the caller chooses. The state is kept between calls, so each read continues where the
 * last one stopped. Input is read with pread at computed offsets, so the descriptor's own position
 * is neither used nor moved.
 */
#include "update/inflate_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tovel::update {

InflateReader::InflateReader(int fd, std::uint64_t offset, std::uint64_t length)
    : fd_(fd), offset_(offset), length_(length), input_(1 << 16) {
  // Negative window bits select raw DEFLATE, here with the full 32 KiB window. A failed setup is
  // reported by read.
  ready_ = inflateInit2(&stream_, -15) == Z_OK;
}

InflateReader::~InflateReader() {
  if (ready_) inflateEnd(&stream_);
}

std::expected<std::size_t, std::string> InflateReader::read(char* out, std::size_t size) {
  if (!ready_) return std::unexpected(std::string("cannot start inflating"));
  std::size_t produced = 0;
  while (produced < size && !ended_) {
    // With the stretch used up, inflate still runs: it may hold output it had no room for.
    if (stream_.avail_in == 0 && consumed_ < length_) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), length_ - consumed_));
      ssize_t n;
      do {
        n = ::pread(fd_, input_.data(), want, static_cast<off_t>(offset_ + consumed_));
      } while (n < 0 && errno == EINTR);
      if (n < 0) return std::unexpected(std::string("cannot read: ") + std::strerror(errno));
      if (n == 0) return std::unexpected(std::string("a compressed stream ends early"));
      consumed_ += static_cast<std::uint64_t>(n);
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(n);
    }
    // avail_out is usually 32 bits wide, so a larger buffer is filled in rounds of at most 1 GiB.
    const std::size_t room = std::min<std::size_t>(size - produced, 1u << 30);
    stream_.next_out = reinterpret_cast<unsigned char*>(out + produced);
    stream_.avail_out = static_cast<uInt>(room);
    const int status = ::inflate(&stream_, Z_NO_FLUSH);
    produced += room - stream_.avail_out;
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status == Z_BUF_ERROR && stream_.avail_in == 0) {
      // No progress without more input.
      if (consumed_ == length_) return std::unexpected(std::string("a compressed stream ends early"));
    } else if (status != Z_OK) {
      return std::unexpected(std::string("damaged compressed data"));
    }
  }
  return produced;
}

std::expected<void, std::string> InflateReader::readExactly(char* out, std::size_t size) {
  auto got = read(out, size);
  if (!got) return std::unexpected(got.error());
  // read succeeds with fewer bytes only after the end marker, so a short count means the stream is
  // over.
  if (*got != size) return std::unexpected(std::string("a compressed stream ends early"));
  return {};
}

}  // namespace tovel::update
