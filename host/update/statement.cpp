/*
 * Builds the text that an update's signature covers, checks such signatures with libsodium, and
 * computes SHA-256 digests in the form the statement uses. A verifier rebuilds the statement from
 * the values it expects, so a signature made for another application, version or file does not
 * match. Signature checks and hashing each initialise the library first.
 */
#include "update/statement.hpp"

#include <sodium.h>

#include "base64.hpp"

namespace tovel::update {
namespace {

// sodium_init gives 0 the first time and 1 when already done; only a negative result is a failure,
// and no cryptography may run after it.
void initialiseSodium() {
  // Safe to call from several threads and more than once.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

// Order, spelling and the closing line feed are all signed, so any change here invalidates
// existing signatures. An archive still gets its "from " line, with nothing after the space.
std::string updateStatement(const StatementFields& f) {
  std::string text;
  text.append(kStatementTag).append("\n");
  text.append("app ").append(f.appId).append("\n");
  text.append("kind ").append(f.kind == FileKind::delta ? "delta" : "archive").append("\n");
  text.append("target ").append(f.target).append("\n");
  text.append("version ").append(f.version).append("\n");
  text.append("from ").append(f.from).append("\n");
  text.append("sha256 ").append(f.sha256).append("\n");
  return text;
}

std::expected<PublicKey, std::string> parsePublicKey(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  // For " AB\n" first is 1 and the last match is 2, so 2 + 1 - 1 = 2 characters remain. Text of
  // white space alone becomes empty.
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(space) + 1 - first);
  const auto bytes = host::decodeBase64(text);
  if (!bytes) return std::unexpected("the update public key is not valid base64: " + bytes.error());
  PublicKey key;
  if (bytes->size() != key.size()) return std::unexpected(std::string("the update public key is not 32 bytes long"));
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::expected<void, std::string> verifyStatement(std::string_view statement, std::string_view signatureBase64,
                                                 const PublicKey& key) {
  initialiseSodium();
  const auto signature = host::decodeBase64(signatureBase64);
  // The length is tested first because the verify call takes no signature length and reads
  // crypto_sign_BYTES bytes regardless.
  if (!signature || signature->size() != crypto_sign_BYTES ||
      crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(statement.data()), statement.size(),
                                  key.data()) != 0) {
    return std::unexpected(std::string("the update is not signed with the application's key"));
  }
  return {};
}

Sha256::Sha256() {
  initialiseSodium();
  crypto_hash_sha256_init(&state_);
}

void Sha256::add(const void* bytes, std::size_t count) {
  crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(bytes), count);
}

std::string Sha256::hex() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state_, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    // The high half comes first: 175 gives 10 and 15, written "af".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace tovel::update
