/*
 * Checks how named methods are bound with typed parameters and called with arguments given as JSON
 * texts. Most tests bind a small lambda, call dispatch directly and look at the reply, which
 * carries either an error or the result as JSON in valueJson. The AttachBridge test goes through a
 * fake shell's callHandler instead, where the reply arrives in a callback on another thread. Each
 * test builds its own Bridge, so no bindings carry over from one to the next.
 */
#include "bridge.hpp"

#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "fake_shell.hpp"

namespace tovel::host {
namespace {

// Echoes its arguments back, so the decoding shows in the answer.
Bridge echoBridge() {
  Bridge bridge;
  // The template arguments are the types that the JSON arguments are decoded into, in the order
  // the lambda takes them after the context.
  const auto bound = bridge.bind<std::string, bool, double>(
                      "Test.Echo",
                      [](const shell::CallContext&, std::string text, bool flag,
                         double number) -> std::expected<std::string, std::string> {
                        // The cast to int makes 7 print as "7"; std::to_string on a double would
                        // give "7.000000".
                        return text + "|" + (flag ? "true" : "false") + "|" + std::to_string(static_cast<int>(number));
                      });
  // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
  // function that returns a Bridge.
  EXPECT_TRUE(bound.has_value());
  return bridge;
}

TEST(Bridge, DecodesArgumentsByPositionWithEmptyValuesForMissingOnes) {
  const auto bridge = echoBridge();
  // A missing argument and a JSON null both decode to the type's empty value ("", false, 0), and
  // arguments past the third are ignored. The answer is JSON too, hence the quotes inside the
  // expected text.
  const struct {
    std::vector<std::string> arguments;
    const char* answer;
  } cases[] = {
      {{"\"a\"", "true", "7"}, "\"a|true|7\""},
      {{"\"a\""}, "\"a|false|0\""},
      {{}, "\"|false|0\""},
      {{"null", "null", "null"}, "\"|false|0\""},
      {{"\"a\"", "true", "7", "\"extra\"", "{}"}, "\"a|true|7\""},
  };
  for (const auto& c : cases) {
    const auto reply = bridge.dispatch("Test.Echo", c.arguments, {});
    // The streamed message is evaluated only when the assertion fails, so *reply.error is read
    // only when there is an error.
    ASSERT_FALSE(reply.error) << *reply.error;
    EXPECT_EQ(reply.valueJson, c.answer);
  }
}

// Positions in the messages count from 1. In the third case both 1 (for the boolean) and [] (for
// the number) are wrong, and the reply names argument 2, the earlier one.
TEST(Bridge, NamesTheFirstArgumentThatDoesNotDecode) {
  const auto bridge = echoBridge();
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"5"}, "invalid argument 1: cannot decode number into text"},
      {{"\"a\"", "\"yes\""}, "invalid argument 2: cannot decode text into boolean"},
      {{"\"a\"", "1", "[]"}, "invalid argument 2: cannot decode number into boolean"},
      {{"\"a\"", "true", "{}"}, "invalid argument 3: cannot decode object into number"},
  };
  for (const auto& c : cases) {
    const auto reply = bridge.dispatch("Test.Echo", c.arguments, {});
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(*reply.error, c.error);
  }
  // "tru" isn't JSON at all, so decoding fails while parsing. Only the prefix is compared, leaving
  // the wording of the parse error free.
  const auto broken = bridge.dispatch("Test.Echo", {"\"a\"", "tru"}, {});
  ASSERT_TRUE(broken.error);
  EXPECT_TRUE(broken.error->starts_with("invalid argument 2: ")) << *broken.error;
}

TEST(Bridge, AnUnboundMethodFailsWithItsName) {
  const auto bridge = echoBridge();
  const auto reply = bridge.dispatch("Studio.Version", {}, {});
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(*reply.error, "method Studio.Version is not bound");
}

TEST(Bridge, AnErrorDropsTheValue) {
  Bridge bridge;
  ASSERT_TRUE(bridge
                  .bind<>("Test.Fail",
                          [](const shell::CallContext&) -> std::expected<bool, std::string> {
                            return std::unexpected("无法保存");
                          })
                  .has_value());
  // The method's own error text must come through unchanged, with no prefix, and valueJson must
  // stay empty.
  const auto reply = bridge.dispatch("Test.Fail", {}, {});
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(*reply.error, "无法保存");
  EXPECT_TRUE(reply.valueJson.empty());
}

TEST(Bridge, AFailureInsideAMethodIsAPanicAndTheBridgeKeepsWorking) {
  Bridge bridge;
  int calls = 0;
  // Throws on the first call only, so the second dispatch can show that the binding survived the
  // exception. calls is captured by reference and has to outlive both dispatches.
  ASSERT_TRUE(bridge
                  .bind<>("Test.Crash",
                          [&calls](const shell::CallContext&) -> std::expected<bool, std::string> {
                            if (++calls == 1) throw std::runtime_error("index out of range");
                            return true;
                          })
                  .has_value());
  // Capturing has to start before the dispatch that logs and end before the checks. The caller
  // gets just "panic: " and the exception's text; the method's name and the exception's type are
  // looked for in the log.
  testing::internal::CaptureStderr();
  const auto first = bridge.dispatch("Test.Crash", {}, {});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.error);
  EXPECT_EQ(*first.error, "panic: index out of range");
  EXPECT_NE(log.find("panic in Test.Crash: std::runtime_error: index out of range"), std::string::npos) << log;

  const auto second = bridge.dispatch("Test.Crash", {}, {});
  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.valueJson, "true");
}

TEST(Bridge, ANameCanBeBoundOnce) {
  Bridge bridge;
  auto method = [](const shell::CallContext&) -> std::expected<bool, std::string> { return true; };
  EXPECT_TRUE(bridge.bind<>("Studio.Save", method).has_value());
  // A second binding under a taken name is refused through the returned value, not by an
  // exception; so is an empty name.
  EXPECT_FALSE(bridge.bind<>("Studio.Save", method).has_value());
  EXPECT_FALSE(bridge.bind<>("", method).has_value());
}

// The first call blocks until the test has the second one's answer. If calls ran one after
// another, or on the caller's thread, this test would hang rather than fail.
TEST(AttachBridge, RunsEachCallOnAThreadOfItsOwn) {
  auto bridge = std::make_shared<Bridge>();
  std::promise<void> release;
  // A shared_future can be copied into the lambda's capture; a plain future can only be moved.
  auto released = release.get_future().share();
  ASSERT_TRUE(bridge
                  ->bind<>("Test.Wait",
                           [released](const shell::CallContext&) -> std::expected<std::string, std::string> {
                             released.wait();  // blocks until the second call has answered
                             return std::string("late");
                           })
                  .has_value());
  ASSERT_TRUE(bridge
                  ->bind<>("Test.Now",
                           [](const shell::CallContext&) -> std::expected<std::string, std::string> {
                             return std::string("now");
                           })
                  .has_value());
  test::FakeShell shell;
  attachBridge(shell, bridge);

  // Each promise carries a reply from the callback's thread back to the test. The callbacks hold
  // them by reference, so both replies are awaited before the test ends.
  std::promise<shell::CallReply> late, now;
  const auto caller = std::this_thread::get_id();
  shell.callHandler({"Test.Wait", {}, {}, [&](shell::CallReply r) {
                       EXPECT_NE(std::this_thread::get_id(), caller);
                       late.set_value(std::move(r));
                     }});
  shell.callHandler({"Test.Now", {}, {}, [&](shell::CallReply r) { now.set_value(std::move(r)); }});
  // This order matters: "now" must arrive while Test.Wait is still blocked, and only then is it
  // released.
  EXPECT_EQ(now.get_future().get().valueJson, "\"now\"");
  release.set_value();
  EXPECT_EQ(late.get_future().get().valueJson, "\"late\"");
}

}  // namespace
}  // namespace tovel::host

namespace tovel::host {
namespace {

// JSON text must be valid UTF-8, and the byte 0xff never occurs in it. The reply swaps that byte
// for U+FFFD (ef bf bd) and keeps its neighbours, instead of failing the call.
TEST(Bridge, ATextAnswerThatIsNotUtf8StillTravels) {
  Bridge bridge;
  ASSERT_TRUE(bridge
                  .bind<>("Test.Bytes",
                          [](const shell::CallContext&) -> std::expected<std::string, std::string> {
                            // The literal is split because b is a hex digit: "\xffb" would be read
                            // as one escape.
                            return std::string("a\xff" "b");
                          })
                  .has_value());
  const auto reply = bridge.dispatch("Test.Bytes", {}, {});
  ASSERT_FALSE(reply.error) << *reply.error;
  EXPECT_EQ(reply.valueJson, "\"a\xef\xbf\xbd" "b\"");
}

}  // namespace
}  // namespace tovel::host
