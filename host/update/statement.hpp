// The signed statement an update carries: seven lines naming the application, the kind of file, the
// target, the versions and the file's SHA-256, signed with Ed25519 by the maker's key.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <sodium/crypto_hash_sha256.h>

namespace tovel::update {

// The first line of every statement; the maker's signing tool writes the same.
inline constexpr std::string_view kStatementTag = "tovel-update-statement/2";

enum class FileKind { archive, delta };

struct StatementFields {
  std::string appId;
  FileKind kind = FileKind::archive;
  std::string target;
  std::string version;  // the manifest's "version" as written
  std::string from;     // a delta's starting version; empty for the archive
  std::string sha256;   // 64 lower-case hexadecimal digits
};

// The exact bytes the signature covers, each line ended by one line feed.
std::string updateStatement(const StatementFields& fields);

using PublicKey = std::array<unsigned char, 32>;

// A 32-byte key written as standard base64; white space around it is ignored.
std::expected<PublicKey, std::string> parsePublicKey(std::string_view text);

// Checks `signatureBase64` (standard base64 of 64 bytes) over `statement`.
std::expected<void, std::string> verifyStatement(std::string_view statement, std::string_view signatureBase64,
                                                 const PublicKey& key);

// SHA-256 fed in pieces.
class Sha256 {
 public:
  Sha256();
  void add(const void* bytes, std::size_t count);
  // The digest as 64 lower-case hexadecimal digits; the hash is spent afterwards.
  std::string hex();

 private:
  crypto_hash_sha256_state state_;
};

}  // namespace tovel::update
