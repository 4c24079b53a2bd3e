// The call bridge: methods bound by name ("Studio.Save"), their arguments decoded by position from the
// JSON the page sent, and their value or error turned into the page's answer.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"

namespace tovel::host {

using Json = nlohmann::json;

// Decodes one page argument into a parameter type. A missing or null argument is the type's empty value.
template <class T>
std::expected<T, std::string> decodeArgument(const std::vector<std::string>& arguments, std::size_t index);

template <>
std::expected<std::string, std::string> decodeArgument<std::string>(const std::vector<std::string>&, std::size_t);
template <>
std::expected<bool, std::string> decodeArgument<bool>(const std::vector<std::string>&, std::size_t);
template <>
std::expected<double, std::string> decodeArgument<double>(const std::vector<std::string>&, std::size_t);

class Bridge {
 public:
  using Method = std::function<shell::CallReply(const shell::CallContext&, const std::vector<std::string>&)>;

  // Fails when the name is empty or already bound.
  std::expected<void, std::string> bindRaw(const std::string& name, Method method);

  // Binds `f(context, A...) -> std::expected<R, std::string>` with its parameters decoded by position.
  template <class... A, class F>
  std::expected<void, std::string> bind(const std::string& name, F f) {
    return bindRaw(name, [f = std::move(f)](const shell::CallContext& context,
                                            const std::vector<std::string>& arguments) -> shell::CallReply {
      return invokeDecoded<A...>(f, context, arguments, std::index_sequence_for<A...>{});
    });
  }

  // Runs one call on the calling thread: finds the method, runs it, turns a failure inside it into a
  // "panic: " error (logged with its stack), and never throws.
  shell::CallReply dispatch(const std::string& method, const std::vector<std::string>& arguments,
                            const shell::CallContext& context) const;

 private:
  template <class... A, class F, std::size_t... I>
  static shell::CallReply invokeDecoded(const F& f, const shell::CallContext& context,
                                        const std::vector<std::string>& arguments, std::index_sequence<I...>) {
    std::tuple<std::expected<A, std::string>...> decoded{decodeArgument<A>(arguments, I)...};
    std::optional<std::string> failure;
    // The first argument that does not decode names the failure, counting from 1.
    ((failure || std::get<I>(decoded).has_value() ||
      (failure = "invalid argument " + std::to_string(I + 1) + ": " + std::get<I>(decoded).error(), true)),
     ...);
    if (failure) return {{}, std::move(failure)};
    auto result = f(context, std::move(*std::get<I>(decoded))...);
    if (!result) return {{}, std::move(result.error())};
    // A text that is not valid UTF-8 (a file name, say) still travels, with U+FFFD for bad bytes.
    return {Json(std::move(*result)).dump(-1, ' ', false, Json::error_handler_t::replace), std::nullopt};
  }

  std::map<std::string, Method> methods_;
};

// Hands every call of the shell to `bridge`, each on a thread of its own, so that the main thread
// never waits for a call. The bridge must live until the process ends.
void attachBridge(shell::Shell& shell, std::shared_ptr<const Bridge> bridge);

}  // namespace tovel::host
