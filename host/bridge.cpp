/*
 * Answers page calls by name: a call is looked up, its JSON arguments are decoded by position, and
 * the method's outcome becomes the reply. Each call runs on its own detached thread, which shares
 * ownership of the bridge. Those threads read the method table without a lock, so all binding must
 * be finished before calls can arrive. Exceptions from a method are caught in dispatch, since one
 * leaving a detached thread would end the process.
 */
#include "bridge.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <iostream>
#include <thread>
#include <typeinfo>
#include <unistd.h>

namespace tovel::host {
namespace {

// The argument as JSON, or null when the page passed fewer arguments.
std::expected<Json, std::string> parseArgument(const std::vector<std::string>& arguments, std::size_t index) {
  // A default Json is null, so the decoders treat a missing argument and an explicit null alike.
  if (index >= arguments.size()) return Json();
  try {
    return Json::parse(arguments[index]);
  } catch (const Json::parse_error& e) {
    // Malformed JSON becomes an ordinary argument error here instead of reaching dispatch as a
    // panic.
    return std::unexpected(std::string(e.what()));
  }
}

std::string kindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "null";
  }
}

std::string cannotDecode(const Json& value, const char* into) {
  return "cannot decode " + kindOf(value) + " into " + into;
}

void logPanic(const std::string& method, const std::string& description) {
  std::cerr << "panic in " << method << ": " << description << "\n";
  // This runs inside a catch block, after unwinding, so the frames show the path to the handler
  // and not the place of the throw.
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  std::cerr.flush();
}

}  // namespace

template <>
std::expected<std::string, std::string> decodeArgument<std::string>(const std::vector<std::string>& arguments,
                                                                    std::size_t index) {
  auto value = parseArgument(arguments, index);
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return std::string();
  if (!value->is_string()) return std::unexpected(cannotDecode(*value, "text"));
  return value->get<std::string>();
}

template <>
std::expected<bool, std::string> decodeArgument<bool>(const std::vector<std::string>& arguments, std::size_t index) {
  auto value = parseArgument(arguments, index);
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return false;
  if (!value->is_boolean()) return std::unexpected(cannotDecode(*value, "boolean"));
  return value->get<bool>();
}

template <>
std::expected<double, std::string> decodeArgument<double>(const std::vector<std::string>& arguments,
                                                          std::size_t index) {
  auto value = parseArgument(arguments, index);
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return 0.0;
  // Integers pass as well, so 3 becomes 3.0, but the quoted text "3" is refused with "cannot
  // decode text into number".
  if (!value->is_number()) return std::unexpected(cannotDecode(*value, "number"));
  return value->get<double>();
}

std::expected<void, std::string> Bridge::bindRaw(const std::string& name, Method method) {
  // An empty std::function is refused at binding, because calling it later would throw.
  if (name.empty() || !method) return std::unexpected("cannot bind a method without a name");
  // emplace leaves an existing entry untouched, so the first binding of a name stays in force
  // after a failed second one.
  if (!methods_.emplace(name, std::move(method)).second) return std::unexpected("method " + name + " is already bound");
  return {};
}

shell::CallReply Bridge::dispatch(const std::string& method, const std::vector<std::string>& arguments,
                                  const shell::CallContext& context) const {
  const auto it = methods_.find(method);
  if (it == methods_.end()) return {{}, "method " + method + " is not bound"};
  try {
    return it->second(context, arguments);
  } catch (const std::exception& e) {
    int status = 0;
    // The demangled name is allocated with malloc and must be freed here. On failure the raw type
    // name is logged, and free accepts the null pointer.
    char* type = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    logPanic(method, std::string(status == 0 && type ? type : typeid(e).name()) + ": " + e.what());
    std::free(type);
    return {{}, "panic: " + std::string(e.what())};
  } catch (...) {
    logPanic(method, "unknown exception");
    return {{}, std::string("panic: unknown exception")};
  }
}

void attachBridge(shell::Shell& shell, std::shared_ptr<const Bridge> bridge) {
  shell.bindCalls([bridge = std::move(bridge)](shell::Call call) {
    // The thread takes its own copy of the shared pointer and owns the call, so both outlast this
    // handler, which returns at once.
    std::thread([bridge, call = std::move(call)] {
      call.reply(bridge->dispatch(call.method, call.argumentsJson, call.context));
    }).detach();
  });
}

}  // namespace tovel::host
