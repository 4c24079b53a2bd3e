// How a request under the page's origin is answered from the page folder.
#pragma once

#include <string>
#include <string_view>

#include "page_folder.hpp"
#include "shell/shell.hpp"

namespace tovel::host {

// Resolves "." and ".." segments and repeated slashes; the result starts with "/" ("/" for the root).
std::string cleanPath(std::string_view path);

// The content type served for a file name, by its extension.
std::string_view contentTypeFor(std::string_view name);

// Answers a request path (still percent-encoded): a file of the folder with the type of its extension,
// a folder with its index page, 404 for a missing name with an extension, and for any other missing
// name the folder's index page, so that an address inside the page still loads the page.
shell::Response servePage(const PageFolder& folder, std::string_view rawPath);

}  // namespace tovel::host
