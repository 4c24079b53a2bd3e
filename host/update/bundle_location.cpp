/*
 * Works out from the executable's path which bundle the program runs in, and reads that bundle's
 * version from its property list. findBundle works on the path's text alone, without touching the
 * disk; bundleVersion loads the file and leaves the search to plistShortVersion. That search does
 * not parse the XML: it looks for one key and the string element after it. A version that is
 * missing or empty becomes the caller's fallback.
 */
#include "update/bundle_location.hpp"

#include <fstream>
#include <iterator>
#include <utility>

namespace tovel::update {
namespace {

// Replaces XML's five predefined entities; any other reference stays as written.
std::string decodeXmlText(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // A single pass, so replaced text is not decoded again: "&amp;lt;" becomes "&lt;" and not "<".
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      if (text.substr(i).starts_with(entity)) {
        out.push_back(character);
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

std::size_t skipSpaceAndComments(std::string_view xml, std::size_t at) {
  for (;;) {
    while (at < xml.size() && (xml[at] == ' ' || xml[at] == '\t' || xml[at] == '\r' || xml[at] == '\n')) ++at;
    if (xml.substr(at).starts_with("<!--")) {
      // Starting at + 4 keeps "<!-->" from closing itself. An unclosed comment swallows the rest,
      // so the caller finds no string element.
      const auto end = xml.find("-->", at + 4);
      if (end == std::string_view::npos) return xml.size();
      at = end + 3;
      continue;
    }
    return at;
  }
}

}  // namespace

std::filesystem::path BundleLocation::stateFolder() const {
  // For /Apps/X.app this gives /Apps/.X.app.update.
  return bundle.parent_path() / ("." + bundle.filename().string() + ".update");
}

std::optional<BundleLocation> findBundle(const std::filesystem::path& executable) {
  const auto macOs = executable.parent_path();
  const auto contents = macOs.parent_path();
  const auto bundle = contents.parent_path();
  const std::string name = bundle.filename().string();
  // The size test refuses a folder called just ".app".
  if (executable.filename().empty() || macOs.filename().empty() || contents.filename().empty() ||
      name.size() <= 4 || !name.ends_with(".app")) {
    return std::nullopt;
  }
  return BundleLocation{bundle, executable, contents.filename() / macOs.filename() / executable.filename()};
}

std::optional<std::string> plistShortVersion(std::string_view xml) {
  constexpr std::string_view key = "<key>CFBundleShortVersionString</key>";
  const auto found = xml.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  const auto at = skipSpaceAndComments(xml, found + key.size());
  const std::string_view rest = xml.substr(at);
  if (rest.starts_with("<string/>")) return std::string();
  if (!rest.starts_with("<string>")) return std::nullopt;
  const auto end = rest.find("</string>");
  if (end == std::string_view::npos) return std::nullopt;
  // 8 is the length of "<string>": for "<string>1.2</string>" end is 11, so three characters are
  // taken.
  return decodeXmlText(rest.substr(8, end - 8));
}

std::string bundleVersion(const BundleLocation& bundle, const std::string& fallback) {
  std::ifstream in(bundle.infoPlist(), std::ios::binary);
  if (!in) return fallback;
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto version = plistShortVersion(xml);
  return version && !version->empty() ? *version : fallback;
}

}  // namespace tovel::update
