// tovel-update-sign: the maker's signing tool for updates.
//   tovel-update-sign keygen KEY-FILE
//       makes a new Ed25519 key, writes its secret half to KEY-FILE (owner-only) and prints the public
//       key in standard base64, the value of the build's update public key
//   tovel-update-sign sign KEY-FILE --app ID --kind archive|delta --target TARGET --version V [--from F] FILE
//       prints the base64 signature of FILE's statement, the manifest's "signature2"
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "base64.hpp"
#include "update/statement.hpp"

namespace {

int usage() {
  std::cerr << "usage: tovel-update-sign keygen KEY-FILE\n"
               "       tovel-update-sign sign KEY-FILE --app ID --kind archive|delta --target TARGET --version V "
               "[--from F] FILE\n";
  return 2;
}

std::string toBase64(const unsigned char* bytes, std::size_t size) {
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

int keygen(const char* keyFile) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  const std::string text = toBase64(secretKey, sizeof secretKey) + "\n";
  sodium_memzero(secretKey, sizeof secretKey);
  const int fd = ::open(keyFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0) {
    std::cerr << "tovel-update-sign: cannot write " << keyFile << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::cout << toBase64(publicKey, sizeof publicKey) << "\n";
  return 0;
}

std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int sign(int argc, char** argv) {
  if (argc < 4) return usage();
  std::map<std::string, std::string> options;
  int at = 3;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) options[argv[at] + 2] = argv[at + 1];
  if (at != argc - 1 || !options.contains("app") || !options.contains("kind") || !options.contains("target") ||
      !options.contains("version") || (options["kind"] != "archive" && options["kind"] != "delta")) {
    return usage();
  }
  std::string keyText = readWhole(argv[2]);
  while (!keyText.empty() && (keyText.back() == '\n' || keyText.back() == '\r' || keyText.back() == ' ')) keyText.pop_back();
  const auto secretKey = tovel::host::decodeBase64(keyText);
  if (!secretKey || secretKey->size() != crypto_sign_SECRETKEYBYTES) {
    std::cerr << "tovel-update-sign: " << argv[2] << " does not hold a key\n";
    return 1;
  }
  std::ifstream file(argv[at], std::ios::binary);
  if (!file) {
    std::cerr << "tovel-update-sign: cannot read " << argv[at] << "\n";
    return 1;
  }
  tovel::update::Sha256 hash;
  char piece[1 << 16];
  while (file.read(piece, sizeof piece) || file.gcount() > 0) hash.add(piece, static_cast<std::size_t>(file.gcount()));
  // A read that broke off (a folder opens, then fails to read) would sign the digest of a part.
  if (file.bad() || !file.eof()) {
    std::cerr << "tovel-update-sign: cannot read " << argv[at] << "\n";
    return 1;
  }

  const tovel::update::StatementFields fields{
      options["app"], options["kind"] == "delta" ? tovel::update::FileKind::delta : tovel::update::FileKind::archive,
      options["target"], options["version"], options["from"], hash.hex()};
  const std::string statement = tovel::update::updateStatement(fields);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(statement.data()), statement.size(),
                       reinterpret_cast<const unsigned char*>(secretKey->data()));
  std::cout << toBase64(signature, sizeof signature) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  if (argc == 3 && std::strcmp(argv[1], "keygen") == 0) return keygen(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "sign") == 0) return sign(argc, argv);
  return usage();
}
