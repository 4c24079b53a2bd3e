/*
 * Rebuilds a new file from an old one and a compressed patch, handing the result piece by piece to
 * the caller's sink. applyPatch reads the header, opens three inflating readers on neighbouring
 * ranges of the same descriptor, and lets the control stream steer: each triple says how much to
 * take from the diff stream, how much from the extra stream, and where to move in the old file. A
 * triple's lengths are tested before its bytes are produced, so `remaining` counts down without
 * wrapping. Errors from the sink and from reading the old file are passed on unchanged; faults in
 * the patch get the "damaged patch" prefix.
 */
#include "update/binary_patch.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "update/inflate_reader.hpp"
#include "update/leb128.hpp"

namespace tovel::update {
namespace {

// A 64-bit LEB128 number takes up to ten bytes, so three of them fit in this reach.
constexpr std::size_t kHeaderReach = 30;
constexpr std::size_t kPiece = 1 << 16;

std::unexpected<std::string> damaged(const std::string& why) { return std::unexpected("damaged patch: " + why); }

// Reads `count` old bytes from `position` on; bytes outside the old file count as 0.
std::expected<void, std::string> readOld(int fd, std::uint64_t oldSize, __int128 position, std::size_t count,
                                         unsigned char* out) {
  // Zeroing first lets the loop read only the part that overlaps the old file. With position -3,
  // count 8 and an old size of 4, start is 0 and end is 4: four bytes land in out[3] to out[6] and
  // the others stay 0.
  std::memset(out, 0, count);
  const __int128 start = std::max<__int128>(position, 0);
  const __int128 end = std::min<__int128>(position + static_cast<__int128>(count), static_cast<__int128>(oldSize));
  for (__int128 at = start; at < end;) {
    const ssize_t n = ::pread(fd, out + static_cast<std::size_t>(at - position), static_cast<std::size_t>(end - at),
                              static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(std::string("cannot read the old file: ") + (n < 0 ? std::strerror(errno) : "it is shorter than it was"));
    at += n;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> applyPatch(int deltaFd, std::uint64_t offset, std::uint64_t length, int oldFd,
                                            std::uint64_t oldSize, std::uint64_t newSize, const ByteSink& out) {
  unsigned char header[kHeaderReach];
  const std::size_t headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeaderReach));
  for (std::size_t got = 0; got < headerBytes;) {
    const ssize_t n = ::pread(deltaFd, header + got, headerBytes - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return damaged("cannot read its header");
    got += static_cast<std::size_t>(n);
  }
  std::size_t at = 0;
  const auto headerByte = [&]() -> std::optional<std::uint8_t> {
    if (at >= headerBytes) return std::nullopt;
    return header[at++];
  };
  const auto count = readLeb128(headerByte);
  const auto controlLength = readLeb128(headerByte);
  const auto diffLength = readLeb128(headerByte);
  if (!count || !controlLength || !diffLength) return damaged("unreadable header");
  // N <= size + 1, without computing size + 1.
  if (*count > 0 && *count - 1 > newSize) return damaged("more triples than the file has bytes");
  // `at` is at most headerBytes, itself at most `length`, so this cannot wrap. The test below
  // subtracts rather than adds, because the sum of two lengths from the header could overflow.
  const std::uint64_t streams = length - at;
  if (*controlLength > streams || *diffLength > streams - *controlLength) return damaged("streams longer than the patch");

  InflateReader control(deltaFd, offset + at, *controlLength);
  InflateReader diff(deltaFd, offset + at + *controlLength, *diffLength);
  InflateReader extra(deltaFd, offset + at + *controlLength + *diffLength, streams - *controlLength - *diffLength);

  std::string controlError;
  unsigned char controlBuffer[4096];
  std::size_t controlHave = 0, controlAt = 0;
  const auto controlByte = [&]() -> std::optional<std::uint8_t> {
    // Refills only when the buffer is used up. An empty result means either the end of the stream
    // or a failed read; controlError tells the two apart for the message.
    if (controlAt == controlHave) {
      auto got = control.read(reinterpret_cast<char*>(controlBuffer), sizeof controlBuffer);
      if (!got) controlError = got.error();
      if (!got || *got == 0) return std::nullopt;
      controlHave = *got;
      controlAt = 0;
    }
    return controlBuffer[controlAt++];
  };

  std::vector<unsigned char> oldBytes(kPiece);
  std::vector<char> piece(kPiece);
  // Signed and wider than 64 bits: a whole run and a seek are added before the next triple tests
  // the range, and the position may lie before the old file's start.
  __int128 oldPosition = 0;
  std::uint64_t remaining = newSize;
  for (std::uint64_t triple = 0; triple < *count; ++triple) {
    const auto diffRun = readLeb128(controlByte);
    const auto extraRun = readLeb128(controlByte);
    const auto seek = readLeb128(controlByte);
    if (!diffRun || !extraRun || !seek) return damaged(controlError.empty() ? "the control stream ends early" : controlError);
    if (oldPosition < -kMaxPatchReach || oldPosition > kMaxPatchReach) return damaged("it seeks too far");
    if (*diffRun > remaining || *extraRun > remaining - *diffRun) return damaged("it writes past the file's size");

    for (std::uint64_t left = *diffRun; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      if (auto got = diff.readExactly(piece.data(), n); !got) return damaged(got.error());
      if (auto got = readOld(oldFd, oldSize, oldPosition, n, oldBytes.data()); !got) return got;
      // Bytes add modulo 256: a diff byte of 254 over an old byte of 5 gives 3.
      for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<char>(static_cast<unsigned char>(piece[i]) + oldBytes[i]);
      if (auto written = out(piece.data(), n); !written) return written;
      oldPosition += n;
      left -= n;
    }
    for (std::uint64_t left = *extraRun; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      if (auto got = extra.readExactly(piece.data(), n); !got) return damaged(got.error());
      if (auto written = out(piece.data(), n); !written) return written;
      left -= n;
    }
    remaining -= *diffRun + *extraRun;
    // The seek counts from the end of the diff run, as extra bytes do not move the old position.
    oldPosition += fromZigZag(*seek);
  }
  if (remaining != 0) return damaged("it makes a file shorter than its size");
  return {};
}

}  // namespace tovel::update
