#pragma once

// Running work on the UI thread from any thread.
//
// post(fn) queues fn to run on the thread of the Qt application object, inside its event loop.
// A post made while no application object exists, or after the event loop has stopped, is
// dropped silently. Tasks keep only Weak<W> handles to windows and upgrade them inside the posted
// closure, on the UI thread; an upgrade of a window that is gone yields nothing.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace halvolauncher::ui {

void post(std::function<void()> fn);

// True on the thread that owns the Qt application object.
bool on_ui_thread();

// Marks the end of the event loop: later posts are dropped (set by main after exec() returns).
void stop_accepting_posts();

// A weak handle of a window facade W. W is a cheap handle around std::shared_ptr<typename W::Impl>
// and offers W(std::shared_ptr<typename W::Impl>) and impl().
template <class W>
class Weak {
 public:
  Weak() = default;
  explicit Weak(const std::shared_ptr<typename W::Impl>& impl) : impl_(impl) {}

  // UI thread only: the window, or nothing when it has been destroyed.
  std::optional<W> upgrade() const {
    if (auto p = impl_.lock()) return W(std::move(p));
    return std::nullopt;
  }
  bool expired() const { return impl_.expired(); }

 private:
  std::weak_ptr<typename W::Impl> impl_;
};

// post() for a window: runs fn(window) on the UI thread when the window still exists.
template <class W, class F>
void post_to(const Weak<W>& weak, F&& fn) {
  post([weak, fn = std::forward<F>(fn)]() mutable {
    if (auto w = weak.upgrade()) fn(*w);
  });
}

}  // namespace halvolauncher::ui
