#pragma once

// Running work on the UI thread from any thread.
//
// post(fn) queues fn to run on the thread of the Qt application object, inside its event loop.
// A post made while no application object exists, or after the event loop has stopped, is
// dropped silently. Tasks keep only Weak<W> handles to windows and upgrade them inside the posted
// closure, on the UI thread; an upgrade of a window that is gone yields nothing.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvolauncher::ui {

void post(std::function<void()> fn);

// While a guard lives on a thread, every post made there carries its condition: the closure runs
// only when the condition still holds on the UI thread, checked just before it; otherwise it is
// dropped. The innermost guard of the thread counts. The condition is called on the UI thread.
class PostGuard {
 public:
  explicit PostGuard(std::function<bool()> holds);
  ~PostGuard();
  PostGuard(const PostGuard&) = delete;
  PostGuard& operator=(const PostGuard&) = delete;
  // The condition of this thread's innermost guard; null without one.
  static const std::function<bool()>* current();

 private:
  std::function<bool()> holds_;
  const PostGuard* outer_;
};

// post() that runs fn no sooner than `delay` from now (at once for zero).
void post_after(std::chrono::milliseconds delay, std::function<void()> fn);

// True on the thread that owns the Qt application object.
bool on_ui_thread();

// Marks the end of the event loop: later posts are dropped (set by main after exec() returns).
// Returns once every post that other threads had under way has reached the queue, so that none
// touches the application object after it; call it before the application object goes.
void stop_accepting_posts();

// Runs the pending deferred deletions and drops every post still waiting, while the application
// object is whole: what a dropped closure held (windows among it) then ends before the
// application does, never inside its destructor. Call on the UI thread after posts stopped.
void drop_waiting_posts();

// A weak handle of a window facade W. W is a cheap handle around std::shared_ptr<typename W::Impl>
// and offers W(std::shared_ptr<typename W::Impl>) and impl(). A Weak<W> can be declared, stored and
// copied where W is only declared; making one and upgrading it need W's definition.
template <class W>
class Weak {
 public:
  Weak() = default;
  template <class Impl>
  explicit Weak(const std::shared_ptr<Impl>& impl) : impl_(impl) {
    static_assert(std::is_same_v<Impl, typename W::Impl>, "a handle of another window's state");
  }

  // UI thread only: the window, or nothing when it has been destroyed.
  std::optional<W> upgrade() const {
    if (auto p = impl_.lock()) return W(std::static_pointer_cast<typename W::Impl>(std::move(p)));
    return std::nullopt;
  }
  bool expired() const { return impl_.expired(); }

 private:
  std::weak_ptr<void> impl_;
};

// post() for a window: runs fn(window) on the UI thread when the window still exists.
template <class W, class F>
void post_to(const Weak<W>& weak, F&& fn) {
  post([weak, fn = std::forward<F>(fn)]() mutable {
    if (auto w = weak.upgrade()) fn(*w);
  });
}

// post() for an area of a window held by the window's handle: runs fn(area) on the UI thread while
// the window exists. The handle is upgraded there, so the posting thread never holds the window
// (and never lets go of its last handle). Area offers Area::of(const Weak<W>&).
template <class Area, class W, class F>
void post_to_area(const Weak<W>& window, F&& fn) {
  post([window, fn = std::forward<F>(fn)]() mutable {
    if (auto area = Area::of(window)) fn(*area);
  });
}

// Coalesces high-rate updates (job progress) posted from any thread: the UI thread runs `apply`
// at most once per frame with the latest value posted by then; values in between are dropped.
// A post that its guard drops (PostGuard) applies nothing; the next value posts again.
// Copies share one queue. `apply` runs on the UI thread only.
template <class T>
class LatestPost {
 public:
  static constexpr std::chrono::milliseconds kFrame{16};

  explicit LatestPost(std::function<void(T)> apply, std::chrono::milliseconds frame = kFrame)
      : state_(std::make_shared<State>()) {
    state_->apply = std::move(apply);
    state_->frame = frame;
  }

  void operator()(T value) const {
    auto s = state_;
    std::chrono::milliseconds delay{0};
    {
      std::lock_guard lock(s->mu);
      s->pending = std::move(value);
      if (s->scheduled) return;
      s->scheduled = true;
      auto since = std::chrono::steady_clock::now() - s->last;
      if (since < s->frame) delay = std::chrono::ceil<std::chrono::milliseconds>(s->frame - since);
    }
    auto unrun = std::make_shared<Unrun>();
    unrun->state = s;
    post_after(delay, [s, unrun] {
      unrun->state = nullptr;
      std::optional<T> v;
      {
        std::lock_guard lock(s->mu);
        v.swap(s->pending);
        s->scheduled = false;
        s->last = std::chrono::steady_clock::now();
      }
      if (v && s->apply) s->apply(std::move(*v));
    });
  }

 private:
  struct State {
    std::mutex mu;
    std::optional<T> pending;
    bool scheduled = false;
    std::chrono::steady_clock::time_point last{};
    std::chrono::milliseconds frame{kFrame};
    std::function<void(T)> apply;
  };
  // Held by the post: when it goes unrun, the next value schedules a post of its own.
  struct Unrun {
    std::shared_ptr<State> state;
    ~Unrun() {
      if (!state) return;
      std::lock_guard lock(state->mu);
      state->scheduled = false;
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace halvolauncher::ui
