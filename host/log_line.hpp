// The host's one log line: local date and time, a space and the text, on the standard error stream.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tovel::host {

// "2025/03/01 14:05:09 text"
std::string formatLogLine(std::time_t when, std::string_view text);
void logLine(std::string_view text);

}  // namespace tovel::host
