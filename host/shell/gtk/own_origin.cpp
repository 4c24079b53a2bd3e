#include "shell/gtk/own_origin.hpp"

#include <string>
#include <string_view>

namespace tovel::shell::gtk {

bool isOwnOrigin(const char* address) {
  if (address == nullptr) return false;
  const std::string prefix = std::string(kScheme) + "://" + kOriginHost;
  const std::string_view a(address);
  return a.starts_with(prefix) && (a.size() == prefix.size() || a[prefix.size()] == '/');
}

}  // namespace tovel::shell::gtk
