/*
 * Performs a GET in three layers. fetch walks the redirect chain and checks each address before
 * requesting it, fetchWithRetries repeats one address while it is busy or silent, and OneAttempt
 * runs a single curl transfer. The curl callbacks note in the OneAttempt object why they stopped a
 * transfer, and run combines that with curl's own code into an Attempt, on which the outer layers
 * decide. One deadline spans all redirects, retries and pauses. The sink is given bytes of a 200
 * answer only, and such an answer is not retried once it has begun.
 */
#include "update/http_fetch.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tovel::update {
namespace {

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackHost(std::string host) {
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  // Curl returns an IPv6 host in its brackets, which inet_pton does not accept: [::1] becomes ::1.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// A status whose attempt is tried again.
bool isBusyStatus(long status) {
  return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A "Retry-After" value in whole seconds (1 or more), capped at `cap`; anything else is no value.
std::optional<Clock::duration> parseRetryAfter(std::string_view text, Clock::duration cap) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Drops leading zeros so the length test below counts significant digits: 0005 becomes 5. For
  // all zeros the search returns npos, and the min turns that into the whole length.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.empty()) return std::nullopt;  // zero
  // More digits than any cap in seconds could need: take the cap without parsing the number.
  if (text.size() > 9) return cap;
  // At most nine digits are left, so the number fits even a 32-bit long. With a cap of 30 s, 12
  // gives 12 s and 120 gives 30 s.
  const auto seconds = std::chrono::seconds(std::stol(std::string(text)));
  return std::min<Clock::duration>(seconds, cap);
}

// What one attempt ended with.
struct Attempt {
  enum class End { answered, noResponse, failed, sinkFailed, deadline, stalled } end = End::failed;
  long status = 0;
  std::string location;                       // for a redirect
  std::optional<Clock::duration> retryAfter;  // for a busy status
  std::string error;                          // for failed and sinkFailed
};

class OneAttempt {
 public:
  OneAttempt(const std::string& url, const Deadline& deadline, const BodySink& sink, const HttpOptions& options)
      : url_(url), deadline_(deadline), sink_(sink), options_(options) {}

  Attempt run() {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return failed("cannot start a request");
    curl_ = curl.get();
    char errorText[CURL_ERROR_SIZE] = "";
    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl must not follow redirects itself, or a target would be requested before fetch has
    // checked it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Bytes as sent: no content encoding is asked for or undone.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (!options_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    const auto toMs = [](Clock::duration d) {
      // Rounds up and stays at 1 or more, because curl reads 0 as no limit or as its own default:
      // 0.2 ms becomes 1, and so does a negative rest.
      return static_cast<long>(std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
    };
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, toMs(options_.limits.responseWait));
    // A last guard; the progress callback normally ends the attempt first.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, toMs(deadline_.remaining() + 1s));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OneAttempt::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OneAttempt::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OneAttempt::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

    started_ = lastByte_ = Clock::now();
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result_.status);
    // The callbacks' verdict comes first: curl reports their stops only as a write error or an
    // abort, which does not say why.
    if (result_.end == Attempt::End::sinkFailed || result_.end == Attempt::End::deadline ||
        result_.end == Attempt::End::stalled || result_.end == Attempt::End::noResponse) {
      return result_;
    }
    // A write error is expected when onBody stopped on purpose. A 302 with a body, for instance,
    // ends as a write error with discarding_ set and still counts as answered.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && (sinkSatisfied_ || discarding_))) {
      if (isRedirectStatus(result_.status)) {
        char* location = nullptr;
        // Curl gives the target as an absolute address even when the header held a relative one.
        // The text belongs to the handle, so it is copied before the handle is released.
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (location) result_.location = location;
      }
      result_.end = Attempt::End::answered;
      return result_;
    }
    if (deadline_.passed()) return ended(Attempt::End::deadline);
    // No answer at all: a connection that failed or broke before the status line.
    const bool answered = gotResponse_;
    result_ = Attempt{};
    // This split decides about a retry: before the first header line the address may be tried
    // again, but after it the sink may already hold part of the body, so the attempt is final.
    result_.end = answered ? Attempt::End::failed : Attempt::End::noResponse;
    result_.error = errorText[0] ? errorText : curl_easy_strerror(code);
    if (answered) result_.error = "the answer broke off: " + result_.error;
    return result_;
  }

 private:
  Attempt failed(std::string text) {
    result_.end = Attempt::End::failed;
    result_.error = std::move(text);
    return result_;
  }
  Attempt ended(Attempt::End end) {
    result_.end = end;
    return result_;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* a = static_cast<OneAttempt*>(self);
    const std::string_view line(data, size * count);
    a->gotResponse_ = true;
    a->lastByte_ = Clock::now();
    if (line.starts_with("HTTP/")) a->result_.retryAfter.reset();  // a new answer begins
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
      a->result_.retryAfter = parseRetryAfter(line.substr(name.size()), a->options_.limits.maxRetryAfter);
    }
    return size * count;
  }

  // Returning fewer bytes than were given makes curl stop with a write error. Each way of stopping
  // here leaves a mark that run reads afterwards: discarding_, sinkFailed or sinkSatisfied_.
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* a = static_cast<OneAttempt*>(self);
    const size_t bytes = size * count;
    a->lastByte_ = Clock::now();
    long status = 0;
    curl_easy_getinfo(a->curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      // Only the status of another answer matters; its body is not read.
      a->discarding_ = true;
      return 0;
    }
    auto more = a->sink_(std::string_view(data, bytes));
    if (!more) {
      a->result_.end = Attempt::End::sinkFailed;
      a->result_.error = std::move(more.error());
      return 0;
    }
    if (!*more) {
      a->sinkSatisfied_ = true;
      return 0;
    }
    return bytes;
  }

  // Curl also calls this while no data arrives, so the limits hold against a silent server. A
  // non-zero return aborts the transfer. The deadline is tested first and wins when several limits
  // have run out.
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* a = static_cast<OneAttempt*>(self);
    const auto now = Clock::now();
    if (a->deadline_.passed()) {
      a->result_.end = Attempt::End::deadline;
      return 1;
    }
    if (!a->gotResponse_ && now - a->started_ > a->options_.limits.responseWait) {
      a->result_.end = Attempt::End::noResponse;
      a->result_.error = "no answer in time";
      return 1;
    }
    if (a->gotResponse_ && now - a->lastByte_ > a->options_.limits.stall) {
      a->result_.end = Attempt::End::stalled;
      return 1;
    }
    return 0;
  }

  const std::string& url_;
  const Deadline& deadline_;
  const BodySink& sink_;
  const HttpOptions& options_;
  CURL* curl_ = nullptr;
  Attempt result_;
  Clock::time_point started_;
  Clock::time_point lastByte_;
  bool gotResponse_ = false;
  bool sinkSatisfied_ = false;
  bool discarding_ = false;
};

std::string describeFailure(const std::string& url, const Attempt& attempt) {
  switch (attempt.end) {
    case Attempt::End::answered:
      return url + " answered with HTTP status " + std::to_string(attempt.status);
    case Attempt::End::noResponse:
      return "no answer from " + url + ": " + attempt.error;
    case Attempt::End::stalled:
      return "the download from " + url + " stalled";
    case Attempt::End::deadline:
      return kDeadlinePassed;
    case Attempt::End::failed:
      return "cannot fetch " + url + ": " + attempt.error;
    case Attempt::End::sinkFailed:
      return attempt.error;
  }
  return "cannot fetch " + url;
}

Attempt deadlinePassed() {
  Attempt attempt;
  attempt.end = Attempt::End::deadline;
  return attempt;
}

// One address, tried again while it is busy or does not answer.
Attempt fetchWithRetries(const std::string& url, const Deadline& deadline, const BodySink& sink,
                         const HttpOptions& options) {
  const auto& waits = options.limits.retryWaits;
  for (std::size_t retry = 0;; ++retry) {
    if (deadline.passed()) return deadlinePassed();
    Attempt attempt = OneAttempt(url, deadline, sink, options).run();
    const bool busy = attempt.end == Attempt::End::answered && isBusyStatus(attempt.status);
    // retry counts the pauses already made. With waits of 1 s and 3 s there are up to three
    // attempts, and the third is returned whatever its end.
    if (!(busy || attempt.end == Attempt::End::noResponse) || retry >= waits.size()) return attempt;
    Clock::duration wait = waits[retry];
    // The server can lengthen a pause but not shorten it: with a wait of 3 s, a Retry-After of 2
    // leaves 3 s and one of 10 gives 10 s.
    if (busy && attempt.retryAfter) wait = std::max(wait, *attempt.retryAfter);
    if (!options.pause(wait, deadline)) return deadlinePassed();
  }
}

}  // namespace

bool pauseUnlessPast(Clock::duration span, const Deadline& deadline) {
  // A pause that takes all the remaining time leaves none for another attempt: with 2 s left, a
  // span of 3 s sleeps 2 s and returns false.
  if (span >= deadline.remaining()) {
    std::this_thread::sleep_until(deadline.at());
    return false;
  }
  std::this_thread::sleep_for(span);
  return true;
}

// Uses curl's own parser, so the check reads the address as the request will. With no flags set,
// an address without a scheme is rejected, not completed by a guess.
std::expected<void, std::string> checkFetchableAddress(const std::string& url) {
  initialiseCurl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::unexpected("not a valid address: " + url);
  }
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  const std::string schemeText = scheme ? scheme : "";
  const std::string hostText = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  if (schemeText == "https" && !hostText.empty()) return {};
  if (schemeText == "http" && isLoopbackHost(hostText)) return {};
  return std::unexpected("refused to fetch " + url + ": only https addresses are fetched");
}

std::expected<void, std::string> fetch(const std::string& url, const Deadline& deadline, const BodySink& sink,
                                       const HttpOptions& options) {
  initialiseCurl();
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    // Runs for the first address and for every redirect target, so an https address cannot lead on
    // to plain http on a remote host.
    if (auto allowed = checkFetchableAddress(current); !allowed) return allowed;
    const Attempt attempt = fetchWithRetries(current, deadline, sink, options);
    if (attempt.end != Attempt::End::answered) return std::unexpected(describeFailure(current, attempt));
    if (attempt.status == 200) return {};
    if (!isRedirectStatus(attempt.status) || attempt.location.empty()) {
      return std::unexpected(describeFailure(current, attempt));
    }
    // With a limit of 9, nine redirects are followed and the tenth ends the fetch.
    if (redirects >= options.limits.maxRedirects) {
      return std::unexpected("more than " + std::to_string(options.limits.maxRedirects) + " redirects from " + url);
    }
    current = attempt.location;
  }
}

}  // namespace tovel::update
