// tovel-update-delta: writes the delta file between two bundle folders.
//   tovel-update-delta OLD.app NEW.app FROM-VERSION VERSION OUT
// Prints the delta's size and SHA-256, for its record in the manifest and its signature.
#include <fstream>
#include <iostream>

#include "delta_writer.hpp"
#include "update/statement.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: tovel-update-delta OLD.app NEW.app FROM-VERSION VERSION OUT\n";
    return 2;
  }
  const auto delta = tovel::delta::makeBundleDelta(argv[1], argv[2], argv[3], argv[4]);
  if (!delta) {
    std::cerr << "tovel-update-delta: " << delta.error() << "\n";
    return 1;
  }
  std::ofstream out(argv[5], std::ios::binary | std::ios::trunc);
  out.write(delta->data(), static_cast<std::streamsize>(delta->size()));
  if (!out.flush()) {
    std::cerr << "tovel-update-delta: cannot write " << argv[5] << "\n";
    return 1;
  }
  tovel::update::Sha256 hash;
  hash.add(delta->data(), delta->size());
  std::cout << "size " << delta->size() << "\nsha256 " << hash.hex() << "\n";
  return 0;
}
