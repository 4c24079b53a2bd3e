/*
 * Checks how a request path becomes a page answer, using folders held in memory. cleanPath is
 * tested alone, then servePage with its status, type and body, and last contentTypeFor with bare
 * names. The tables fix the order of decisions: an existing file or folder index wins, and only a
 * name without an extension may fall back to the home page.
 */
#include "page_serving.hpp"

#include <gtest/gtest.h>

namespace tovel::host {
namespace {

// The result starts with one slash and has no trailing slash except for the root. Going up stops
// at the root, so "/../../a" becomes "/a", while "..." is an ordinary name.
TEST(CleanPath, ResolvesDotsAndRepeatedSlashes) {
  const struct {
    const char* path;
    const char* clean;
  } cases[] = {
      {"", "/"},          {"/", "/"},       {"//", "/"},
      {"/a//b", "/a/b"},  {"/a/./b", "/a/b"}, {"/a/../b", "/b"},
      {"/../../a", "/a"}, {"a/b/", "/a/b"}, {"/a/b/..", "/a"},
      {"/..", "/"},       {"/.../a", "/.../a"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
}

// One file for each kind of answer: docs has its own index page, icons has none, and LICENSE has
// no extension and so no known type.
PageFolder sampleFolder() {
  PageFolder folder;
  folder.files = {
      {"index.html", "<html>home</html>"},
      {"app.js", "export {}"},
      {"style.css", "body{}"},
      {"tables.json", "{}"},
      {"engine.wasm", "\0asm"},
      {"docs/index.html", "<html>docs</html>"},
      {"icons/a.svg", "<svg/>"},
      {"LICENSE", "text"},
  };
  return folder;
}

TEST(ServePage, AnswersFilesFoldersAndPageAddresses) {
  const auto folder = sampleFolder();
  // Paths are percent-decoded before lookup, so "/%61pp.js" finds app.js, and the broken escape
  // "/%zz" gives 400. "/../../etc/passwd" is confined to "/etc/passwd"; its last name has no
  // extension, so it gets the home page.
  const struct {
    const char* path;
    int status;
    const char* type;
    const char* body;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"/index.html", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"/app.js", 200, "text/javascript; charset=utf-8", "export {}"},
      {"//style.css", 200, "text/css; charset=utf-8", "body{}"},
      {"/icons/../tables.json", 200, "application/json", "{}"},
      {"/icons/a.svg", 200, "image/svg+xml", "<svg/>"},
      {"/%61pp.js", 200, "text/javascript; charset=utf-8", "export {}"},
      {"/LICENSE", 200, "application/octet-stream", "text"},
      // a folder serves its own index page; a folder without one has nothing to show
      {"/docs", 200, "text/html; charset=utf-8", "<html>docs</html>"},
      {"/docs/", 200, "text/html; charset=utf-8", "<html>docs</html>"},
      {"/icons", 404, "text/plain; charset=utf-8", nullptr},
      // a missing name with an extension is missing; without one it is an address inside the page
      {"/missing.js", 404, "text/plain; charset=utf-8", nullptr},
      {"/icons/b.svg", 404, "text/plain; charset=utf-8", nullptr},
      {"/work", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"/a/b/c", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"/../../etc/passwd", 200, "text/html; charset=utf-8", "<html>home</html>"},
      {"/%zz", 400, "text/plain; charset=utf-8", nullptr},
  };
  for (const auto& c : cases) {
    const auto response = servePage(folder, c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.contentType, c.type) << c.path;
    // A null body marks answers whose text is left open; only status and type are fixed for those.
    if (c.body) EXPECT_EQ(response.body, c.body) << c.path;
  }
}

TEST(ServePage, WithoutAnIndexPageEveryPageAddressIsMissing) {
  PageFolder folder;
  folder.files = {{"app.js", "x"}};
  // The fallback for page addresses needs the index page of the root, so without one even "/work"
  // is 404, while files that exist are still served.
  for (const char* path : {"/", "/work", "/docs/"}) EXPECT_EQ(servePage(folder, path).status, 404) << path;
  EXPECT_EQ(servePage(folder, "/app.js").status, 200);
}

TEST(ContentTypeFor, IgnoresLetterCaseOfTheExtensionOnly) {
  EXPECT_EQ(contentTypeFor("A.PNG"), "image/png");
  EXPECT_EQ(contentTypeFor("font.woff2"), "font/woff2");
  // The extension is looked for in the last name only; ".js" here belongs to a folder.
  EXPECT_EQ(contentTypeFor("x.js/readme"), "application/octet-stream");
}

}  // namespace
}  // namespace tovel::host
