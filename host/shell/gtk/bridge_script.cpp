// The page side of the call bridge, placed in our own top frame before the page's scripts run.
#include "shell/gtk/gtk_shell.hpp"

namespace tovel::shell::gtk {

// Defines nothing when the `tovel` message handler is absent or `nativeBridge` already exists.
// Each argument is encoded on its own and the message once more around them, so call("m", 1, "a")
// posts {"method":"m","args":["1","\"a\""]}; undefined becomes "null". An argument that cannot be
// encoded, such as a cyclic object, rejects the promise instead of throwing. The reply is JSON
// too: a string `error` rejects with a CallError, anything else resolves to `value`.
const char* const kBridgeScript = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.tovel;
  if (!port || window.nativeBridge) return;

  class CallError extends Error {
    constructor(message, method) {
      super(message || "unknown error");
      this.name = "CallError";
      this.method = method;
    }
  }

  const encode = (value, index, method) => {
    let text;
    try {
      text = JSON.stringify(value);
    } catch (e) {
      throw new CallError(`invalid argument ${index + 1}: ${e && e.message}`, method);
    }
    return text === undefined ? "null" : text;
  };

  const call = (method, ...args) => {
    method = String(method);
    let message;
    try {
      message = JSON.stringify({ method, args: args.map((a, i) => encode(a, i, method)) });
    } catch (e) {
      return Promise.reject(e);
    }
    return port.postMessage(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (typeof answer.error === "string") throw new CallError(answer.error, method);
        return answer.value;
      },
      (e) => {
        throw new CallError(e && e.message, method);
      });
  };

  Object.defineProperty(window, "nativeBridge", { value: Object.freeze({ call }), enumerable: true });
})();
)JS";

}  // namespace tovel::shell::gtk
