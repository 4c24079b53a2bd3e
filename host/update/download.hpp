// Downloading one update file into the work folder and checking it against its signed statement.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "update/deadline.hpp"
#include "update/http_fetch.hpp"
#include "update/statement.hpp"

namespace tovel::update {

// Archives and delta files are 1 byte to 1 GiB long.
inline constexpr std::int64_t kMaxUpdateFileBytes = 1073741824;

struct SignedFile {
  std::string url;
  std::int64_t size = 0;
  std::string signature2;
  StatementFields statement;  // everything but the digest, which comes from the download
};

// Fetches `file.url` into a new file at `path`, hashing the bytes as they arrive and reading at most one
// byte more than the expected size; then the count must match and the signature must verify.
std::expected<void, std::string> downloadSigned(const SignedFile& file, const std::string& path,
                                                const PublicKey& key, const Deadline& deadline,
                                                const HttpOptions& http);

}  // namespace tovel::update
