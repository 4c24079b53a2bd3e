// Owning references to GLib objects, and signal handlers that own what they capture. With these the
// shell holds no bare reference it has to remember to give up.
#pragma once

#include <glib-object.h>
#include <webkit/webkit.h>

#include <utility>

namespace tovel::shell::gtk {

// How one kind of object takes and gives up a reference: g_object_ref/unref for every GObject, the
// type's own pair for the boxed types the shell holds.
template <class T>
struct RefCounting {
  static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }
  static void unref(T* object) { g_object_unref(object); }
};
#define TOVEL_BOXED_REF_COUNTING(Type, refFunction, unrefFunction)       \
  template <>                                                            \
  struct RefCounting<Type> {                                             \
    static Type* ref(Type* object) { return refFunction(object); }      \
    static void unref(Type* object) { unrefFunction(object); }          \
  }
TOVEL_BOXED_REF_COUNTING(WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref);
TOVEL_BOXED_REF_COUNTING(WebKitScriptDialog, webkit_script_dialog_ref, webkit_script_dialog_unref);
TOVEL_BOXED_REF_COUNTING(WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref);
TOVEL_BOXED_REF_COUNTING(GUri, g_uri_ref, g_uri_unref);
#undef TOVEL_BOXED_REF_COUNTING

// One reference to `T`, given up when the Ref goes. Copying takes another reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller holds: the result of a `_new` function or of a getter that
  // hands over its result ("transfer full").
  static Ref adopt(T* object) {
    Ref owned;
    owned.object_ = object;
    return owned;
  }
  // Takes a reference of its own to an object held elsewhere.
  static Ref retain(T* object) { return adopt(object ? RefCounting<T>::ref(object) : nullptr); }
  // Takes over a newly made widget whose reference is still floating.
  static Ref sink(T* object) { return adopt(static_cast<T*>(g_object_ref_sink(object))); }

  Ref(const Ref& other) : object_(other.object_ ? RefCounting<T>::ref(other.object_) : nullptr) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) RefCounting<T>::unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { Ref().swap(*this); }
  void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

 private:
  T* object_ = nullptr;
};

template <class T>
Ref<T> adopt(T* object) {
  return Ref<T>::adopt(object);
}
template <class T>
Ref<T> retain(T* object) {
  return Ref<T>::retain(object);
}

namespace signal_detail {
template <class Signature>
struct Trampoline;
template <class R, class... Args>
struct Trampoline<R(Args...)> {
  template <class F>
  static R call(Args... args, gpointer handler) {
    return (*static_cast<F*>(handler))(args...);
  }
  template <class F>
  static void destroy(gpointer handler, GClosure*) {
    delete static_cast<F*>(handler);
  }
};
}  // namespace signal_detail

// Connects `handler`, called with the signal's arguments as `Signature` gives them (the instance
// first), to `signal` of `instance`. The handler and what it captures live as long as the connection:
// until the instance is finalised or the handler disconnected.
template <class Signature, class F>
gulong connectSignal(gpointer instance, const char* signal, F handler) {
  using Trampoline = signal_detail::Trampoline<Signature>;
  return g_signal_connect_data(instance, signal, G_CALLBACK(&Trampoline::template call<F>), new F(std::move(handler)),
                               &Trampoline::template destroy<F>, GConnectFlags{});
}

// Runs `work` once when the default main context is next idle, on the main thread, and lets it go
// there; until then `work` is kept (for good, when the loop stops first).
template <class F>
void runWhenIdle(F work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<F*>(data))();
        return G_SOURCE_REMOVE;
      },
      new F(std::move(work)), [](gpointer data) { delete static_cast<F*>(data); });
}

}  // namespace tovel::shell::gtk
