// GET requests for the updater: https only (plain http only to a loopback host), redirects followed by
// hand with each target checked, retries on busy answers, and limits on waiting and stalling.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "update/deadline.hpp"

namespace tovel::update {

using namespace std::chrono_literals;

// Sent with every request.
inline constexpr const char* kUserAgent = "TovelUpdater/1";

struct HttpLimits {
  Clock::duration responseWait = 30s;  // from the start of an attempt to the first byte of its answer
  Clock::duration stall = 60s;         // without any byte while an answer is read
  int maxRedirects = 9;
  std::vector<Clock::duration> retryWaits{1s, 3s};  // one per retry
  Clock::duration maxRetryAfter = 30s;
};

// Waits `span` unless the deadline comes first; false when it did.
bool pauseUnlessPast(Clock::duration span, const Deadline& deadline);

struct HttpOptions {
  HttpLimits limits;
  std::string caFile;  // certificates to trust instead of the system's; empty for the system's
  std::function<bool(Clock::duration, const Deadline&)> pause = pauseUnlessPast;
};

// Receives the body of the final 200 answer piece by piece: true for more, false when it has read all
// it wants (the fetch then ends successfully), or an error that ends the fetch with that text.
using BodySink = std::function<std::expected<bool, std::string>(std::string_view piece)>;

// Whether `url` may be fetched at all: an https address, or http to a loopback host.
std::expected<void, std::string> checkFetchableAddress(const std::string& url);

std::expected<void, std::string> fetch(const std::string& url, const Deadline& deadline, const BodySink& sink,
                                       const HttpOptions& options = {});

}  // namespace tovel::update
