/*
 * Turns a raw request path into a response in a fixed order: percent-decoding, resolving of dot
 * segments, then lookup in the page folder. Decoding comes first so that an encoded ".." or slash
 * is resolved like a plain one. After that step a name is only ever a key looked up in the
 * folder's map.
 */
#include "page_serving.hpp"

#include <optional>
#include <vector>

namespace tovel::host {
namespace {

constexpr std::string_view kIndexName = "index.html";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out.push_back(raw[i]);
      continue;
    }
    // Both digits must be there: "%4" has size 2 and fails at i = 0, while "%41" has size 3 and
    // gives 4 * 16 + 1 = 65, the letter "A".
    if (i + 2 >= raw.size()) return std::nullopt;
    const int hi = hexValue(raw[i + 1]);
    const int lo = hexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Only the last segment counts: "v1.2/users" has no extension, "v1.2/app.js" has one.
bool hasExtension(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

shell::Response notFound() { return {404, "text/plain; charset=utf-8", "404 page not found\n"}; }

shell::Response fileResponse(std::string_view name, std::string_view body) {
  return {200, std::string(contentTypeFor(name)), body};
}

}  // namespace

std::string cleanPath(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // The last segment ends at path.size(), so `start` becomes size + 1 and the loop stops; a
  // trailing slash gives one more, empty segment, which is dropped. "/a/./b//../c" keeps "a" and
  // "b", pops "b" at ".." and adds "c", giving "/a/c".
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();  // ".." above the root stays at the root
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto segment : segments) {
    out.push_back('/');
    out.append(segment);
  }
  return out.empty() ? "/" : out;
}

std::string_view contentTypeFor(std::string_view name) {
  struct Type {
    std::string_view extension, type;
  };
  static constexpr Type kTypes[] = {
      {".html", kHtml},
      {".htm", kHtml},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".pdf", "application/pdf"},
      {".xml", "text/xml; charset=utf-8"},
  };
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder name, so "v1.2/readme" gets the generic type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string extension(name.substr(dot));
    // Only ASCII letters are lowered, whatever the locale, so "A.PNG" matches ".png".
    for (auto& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& t : kTypes) {
      if (t.extension == extension) return t.type;
    }
  }
  return "application/octet-stream";
}

shell::Response servePage(const PageFolder& folder, std::string_view rawPath) {
  const auto decoded = percentDecode(rawPath);
  if (!decoded) return {400, "text/plain; charset=utf-8", "400 bad request\n"};
  // cleanPath's result starts with "/", so substr(1) is valid even for the root, which becomes "".
  const std::string name = cleanPath(*decoded).substr(1);

  if (const auto* body = folder.file(name)) return fileResponse(name, *body);
  if (folder.hasFolder(name)) {
    const std::string index = name.empty() ? std::string(kIndexName) : name + "/" + std::string(kIndexName);
    if (const auto* body = folder.file(index)) return {200, std::string(kHtml), *body};
    // A folder without an index page ends here; it does not fall through to the root's index page.
    return notFound();
  }
  // A missing "app.js" must fail as such, since the index page's HTML would be no use as a script.
  // A missing "settings/user" goes on to the index page.
  if (hasExtension(name)) return notFound();
  if (const auto* body = folder.file(kIndexName)) return {200, std::string(kHtml), *body};
  return notFound();
}

}  // namespace tovel::host
