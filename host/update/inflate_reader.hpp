// A raw DEFLATE stream (no zlib or gzip wrapper) read from a stretch of an open file.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace tovel::update {

class InflateReader {
 public:
  InflateReader(int fd, std::uint64_t offset, std::uint64_t length);
  ~InflateReader();
  InflateReader(const InflateReader&) = delete;
  InflateReader& operator=(const InflateReader&) = delete;

  // Fills up to `size` bytes; fewer only at the stream's end. Fails on damaged data, on a stream that
  // ends before its end marker, or on a read error.
  std::expected<std::size_t, std::string> read(char* out, std::size_t size);
  // Fills exactly `size` bytes or fails.
  std::expected<void, std::string> readExactly(char* out, std::size_t size);
  // True once the end marker was read and every byte of the stretch was used for it.
  bool endedExactly() const { return ended_ && consumed_ == length_ && stream_.avail_in == 0; }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t length_;
  std::uint64_t consumed_ = 0;  // bytes read from the file so far
  bool ended_ = false;
  bool ready_ = false;
  z_stream stream_{};
  std::vector<unsigned char> input_;
};

}  // namespace tovel::update
