/*
 * Builds the stamped line in memory, then sends it with its newline in one fwrite, so that lines
 * from several threads do not mix.
 */
#include "log_line.hpp"

#include <cstdio>

namespace tovel::host {

std::string formatLogLine(std::time_t when, std::string_view text) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(stamp) + " " + std::string(text);
}

void logLine(std::string_view text) {
  const std::string line = formatLogLine(std::time(nullptr), text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tovel::host
