/*
 * Drives the updater's HTTP fetch against a scripted local server and judges it from both ends. A
 * Fetcher holds what the caller sees: the outcome, the bytes handed over and the waits asked for
 * between attempts. The server's request log shows what went over the wire, so a refusal can be
 * proved to have happened before a connection. Each test scripts its server first, because the
 * addresses fetched come from it. The waits are recorded and not slept, so whole retry schedules
 * are compared at once; tests about time shorten the limits or the deadline instead.
 */
#include "update/http_fetch.hpp"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "feed_server.hpp"

namespace tovel::update {
namespace {

using test::answer;
using test::FeedServer;
using test::Json;
using test::redirectTo;

// Fetches into a text, with the waits between attempts recorded instead of slept.
struct Fetcher {
  // Open to the tests, which change limits, trusted certificate or pause before calling get().
  HttpOptions options;
  // Grows over several calls of get(), unlike body, so a test that fetches twice clears it in
  // between.
  std::vector<Clock::duration> waits;
  std::string body;

  // The lambda captures this, so a Fetcher has to stay where it was built: a copy would record its
  // waits in the original. Answering true lets the fetch go on to its next attempt at once.
  Fetcher() {
    options.pause = [this](Clock::duration span, const Deadline&) {
      waits.push_back(span);
      return true;
    };
  }
  // Body is cleared first and filled piece by piece, so after a failure it still holds what had
  // arrived by then.
  std::expected<void, std::string> get(const std::string& url, Deadline deadline = Deadline::after(60s)) {
    body.clear();
    return fetch(url, deadline, [this](std::string_view piece) -> std::expected<bool, std::string> {
      body.append(piece);
      return true;
    }, options);
  }
};

// An IPv4 address of this machine other than a loopback one, if it has one.
std::optional<std::string> outsideAddress() {
  // Stays null when getifaddrs fails, so that path has nothing to free.
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = all; a && !found; a = a->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before its family is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if ((ntohl(v4->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) found = text;
  }
  // The list is released only here, after the loop; found owns a copy of the text and outlives it.
  freeifaddrs(all);
  return found;
}

TEST(HttpFetch, GetsTheBodyAsSentNamingTheUpdaterAndAskingForNoEncoding) {
  // The header claims gzip while the body is plain text, so a fetch that tried to decode it could
  // not deliver "hello".
  FeedServer server({{"/feed", {answer(200, "hello", {{"Content-Encoding", "gzip"}})}}});
  Fetcher fetcher;
  ASSERT_TRUE(fetcher.get(server.url("/feed")).has_value());
  EXPECT_EQ(fetcher.body, "hello");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"]["User-Agent"], kUserAgent);
  EXPECT_FALSE(requests[0]["headers"].contains("Accept-Encoding"));
}

TEST(HttpFetch, RetriesOnlyBusyAnswersWithTheirWaits) {
  // The plain waits are 1s and then 3s, which allows three attempts. A Retry-After of 10 raises
  // the first to 10s, 45 is held to 30s, and 0 does not shorten the 1s. The last three rows end
  // after a single request, 204 included: it is a success status, but not an answer the fetch
  // accepts.
  const struct {
    std::vector<Json> answers;
    bool succeeds;
    std::vector<Clock::duration> waits;
  } cases[] = {
      // Retry-After lengthens a wait; a value that is not whole seconds leaves it as it is.
      {{answer(503, "", {{"Retry-After", "10"}}), answer(503, "", {{"Retry-After", "1.5"}}), answer(200, "ok")},
       true, {10s, 3s}},
      {{answer(429, "", {{"Retry-After", "45"}}), answer(502), answer(504)}, false, {30s, 3s}},
      {{answer(500, "", {{"Retry-After", "0"}}), answer(503, "", {{"Retry-After", "Wed, 21 Oct 2037 07:28:00 GMT"}}),
        answer(200, "ok")},
       true, {1s, 3s}},
      {{answer(404)}, false, {}},
      {{answer(501)}, false, {}},
      {{answer(204)}, false, {}},
  };
  for (const auto& c : cases) {
    FeedServer server({{"/f", c.answers}});
    Fetcher fetcher;
    const auto fetched = fetcher.get(server.url("/f"));
    EXPECT_EQ(fetched.has_value(), c.succeeds) << c.answers[0].dump();
    EXPECT_EQ(fetcher.waits, c.waits) << c.answers[0].dump();
    // The last attempt is followed by no wait, so there is one request more than there are waits:
    // two waits make three requests, none makes one.
    EXPECT_EQ(server.requests().size(), c.waits.size() + 1) << c.answers[0].dump();
  }
}

TEST(HttpFetch, FollowsNineRedirectsAndRefusesTheTenth) {
  for (const int hops : {9, 10}) {
    test::Routes routes;
    // The status alternates between 301 and 302, so both kinds are followed within one chain.
    for (int i = 0; i < hops; ++i) routes["/r" + std::to_string(i)] = {redirectTo("/r" + std::to_string(i + 1), 301 + i % 2)};
    // With 9 hops /r9 is the page itself. With 10 hops /r9 is one more redirect and the page sits
    // at /r10, which must not be asked for.
    routes["/r" + std::to_string(hops)] = {answer(200, "arrived")};
    FeedServer server(routes);
    Fetcher fetcher;
    const auto fetched = fetcher.get(server.url("/r0"));
    EXPECT_EQ(fetched.has_value(), hops == 9) << hops;
    // Ten requests either way: the tenth redirect is read but not followed.
    const auto paths = server.requestedPaths();
    EXPECT_EQ(paths.size(), 10u) << hops;
    EXPECT_EQ(paths.back(), "/r9") << hops;
    if (hops == 9) {
      EXPECT_EQ(fetcher.body, "arrived");
    }
  }
}

TEST(HttpFetch, RefusesARedirectToPlainHttpOnAnotherHostWithoutConnecting) {
  const auto outside = outsideAddress();
  if (!outside) GTEST_SKIP() << "this machine has no address but loopback";
  // The server listens on that address too, so a connection would show in its log.
  FeedServer server({{"/feed", {redirectTo("http://" + *outside + ":{port}/feed2")}}, {"/feed2", {answer(200, "x")}}});
  Fetcher fetcher;
  const auto fetched = fetcher.get(server.url("/feed"));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_NE(fetched.error().find("only https"), std::string::npos) << fetched.error();
  // Only the first request may be logged; /feed2 would appear here if the redirect had been
  // followed.
  EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/feed"});
}

TEST(HttpFetch, RefusesAnyOtherSchemeOrPlainHttpOffLoopbackBeforeAnyRequest) {
  // 127.0.0.1.example.org begins like a loopback address but is an ordinary host name, so
  // comparing only the start of the host would let it through.
  for (const char* url : {"ftp://127.0.0.1/f", "file:///etc/passwd", "http://example.org/f", "gopher://127.0.0.1/",
                          "http://127.0.0.1.example.org/f", "not an address"}) {
    EXPECT_FALSE(checkFetchableAddress(url).has_value()) << url;
  }
  // Loopback means all of 127.x.x.x, localhost and ::1, with or without a port. The addresses are
  // only checked here, so nothing has to listen on them.
  for (const char* url : {"https://example.org/f", "http://127.0.0.1:8/f", "http://127.9.9.9/f", "http://localhost/f",
                          "http://[::1]:80/f"}) {
    EXPECT_TRUE(checkFetchableAddress(url).has_value()) << url;
  }
}

TEST(HttpFetch, SpeaksTlsWithTheTrustedCertificateOnly) {
  FeedServer server({{"/feed", {answer(200, "secure")}}}, true);
  Fetcher trusting;
  trusting.options.caFile = server.caFile();
  ASSERT_TRUE(trusting.get(server.url("/feed")).has_value());
  EXPECT_EQ(trusting.body, "secure");

  // Without caFile the server's certificate has no issuer this client knows. The count of 1 below
  // is the request of the trusting fetch above.
  Fetcher systemTrust;
  const auto refused = systemTrust.get(server.url("/feed"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(server.requests().size(), 1u);  // the handshake failed before a request was made
}

TEST(HttpFetch, AbandonsSilentServersAndStalledBodies) {
  FeedServer server({{"/silent", {Json{{"hang", true}}}},
                     {"/stall", {Json{{"status", 200}, {"body", "0123456789abcdef"}, {"stall_after", 4}}}}});
  Fetcher fetcher;
  fetcher.options.limits.responseWait = 300ms;
  fetcher.options.limits.stall = 300ms;

  // No answer is tried again, twice.
  auto fetched = fetcher.get(server.url("/silent"));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_NE(fetched.error().find("no answer"), std::string::npos) << fetched.error();
  // Two waits stand for three attempts, each given up after 300ms without an answer.
  EXPECT_EQ(fetcher.waits.size(), 2u);

  // A body that stops is not.
  fetcher.waits.clear();
  fetched = fetcher.get(server.url("/stall"));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_NE(fetched.error().find("stalled"), std::string::npos) << fetched.error();
  // Four bytes had already been handed over, and a second attempt would append them again; the
  // exact "0123" below shows that none was made.
  EXPECT_TRUE(fetcher.waits.empty());
  EXPECT_EQ(fetcher.body, "0123");
}

TEST(HttpFetch, StopsAtTheDeadline) {
  FeedServer server({{"/silent", {Json{{"hang", true}}}}, {"/busy", {answer(503)}}});
  Fetcher fetcher;
  auto fetched = fetcher.get(server.url("/silent"), Deadline::after(500ms));
  ASSERT_FALSE(fetched.has_value());
  // The error has to be the deadline's own and not "no answer", since the total time ran out and
  // not the wait for one response.
  EXPECT_EQ(fetched.error(), kDeadlinePassed);

  // A wait that the deadline cuts short ends the fetch too.
  fetcher.options.pause = pauseUnlessPast;
  // An hour's wait against a deadline of 500ms: the test ends quickly only if the pause gives up
  // by the deadline. The recording pause would return at once and prove nothing.
  fetcher.options.limits.retryWaits = {3600s};
  fetched = fetcher.get(server.url("/busy"), Deadline::after(500ms));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_EQ(fetched.error(), kDeadlinePassed);
}

}  // namespace
}  // namespace tovel::update
