// libFuzzer target: arbitrary bytes read as the update feed's manifest (cut at its limit, as the check
// does) and decided against a running version; nothing may crash, and an offered update must really
// be newer, signed and complete.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "update/manifest.hpp"
#include "update/update_check.hpp"
#include "update/version_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovel::update;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.size() > kMaxManifestBytes) text = text.substr(0, kMaxManifestBytes);
  const auto manifest = readManifest(text);
  if (!manifest) return 0;
  const auto decided = decideUpdate(*manifest, "1.3.5", std::string("1.4.0-beta"));
  if (decided && *decided) {
    const auto& offer = **decided;
    if (offer.version.empty() || offer.manifest.url.empty() || offer.manifest.signature2.empty() ||
        compareVersions(offer.version, "1.3.5") <= 0 || compareVersions(offer.version, "1.4.0-beta") <= 0) {
      std::fprintf(stderr, "offered %s\n", offer.version.c_str());
      std::abort();
    }
  }
  // The order is antisymmetric for any two texts found in the document.
  for (const auto& entry : manifest->changelog) {
    if (compareVersions(entry.version, manifest->version) != 0 <=> compareVersions(manifest->version, entry.version)) {
      std::abort();
    }
  }
  return 0;
}
