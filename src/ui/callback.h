#pragma once

// One callback slot of a window: the handler that a handler module registers with on_<name>.
//
// Rules: raising a slot without a handler does nothing; setting a handler replaces the previous
// one; raising the slot again while its handler runs does nothing. The running handler is a copy,
// so a handler that replaces itself finishes safely and the new one serves the next raise.
// UI thread only.

#include <functional>
#include <utility>

namespace halvolauncher::ui {

template <class... Args>
class Callback {
 public:
  void set(std::function<void(Args...)> fn) { fn_ = std::move(fn); }
  bool has_handler() const { return static_cast<bool>(fn_); }
  bool running() const { return running_; }

  void raise(Args... args) {
    if (running_ || !fn_) return;
    running_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{running_};
    auto fn = fn_;
    fn(std::move(args)...);
  }

 private:
  std::function<void(Args...)> fn_;
  bool running_ = false;
};

}  // namespace halvolauncher::ui
