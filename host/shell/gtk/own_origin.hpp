// The page's private origin, "tovel://app". Registered secure and CORS-enabled, never as local.
#pragma once

namespace tovel::shell::gtk {

inline constexpr const char* kScheme = "tovel";
inline constexpr const char* kOriginHost = "app";

// True for an address under the page's own origin: "tovel://app" followed by nothing or by "/...".
bool isOwnOrigin(const char* address);

}  // namespace tovel::shell::gtk
