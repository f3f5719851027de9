#include "ui/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "base/tsan.h"

namespace halvolauncher::ui {
namespace {
std::atomic<bool> g_stopped{false};
// Posts between their check of g_stopped and their hand-off to the queue. stop_accepting_posts()
// waits for them, so that none reaches the application object after it returns (when the object
// may be going away). Sequentially consistent with g_stopped: a post that saw it unset is
// counted before the stop reads the count.
std::atomic<int> g_in_flight{0};

struct InFlight {
  InFlight() { g_in_flight.fetch_add(1); }
  ~InFlight() { g_in_flight.fetch_sub(1); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// Qt's event queue locks with its own futex-based mutex, which ThreadSanitizer does not see. Each
// post releases at its own closure's address, and the closure acquires there where it starts (or,
// for a post the loop drops unrun, where it is destroyed): everything the posting thread did
// before the post happens before the closure, and nothing it does after. The closure releases
// there again when it has run: Qt drops its last reference to the closure on whichever thread
// lets go of it last (its own uninstrumented count), which may be the posting thread still in
// invokeMethod, and what the closure did happens before what its destruction releases there.
struct EdgedCall {
  std::shared_ptr<std::function<void()>> fn;
  ~EdgedCall() {
    if (fn) base::tsan::acquire(fn.get());
  }
  void operator()() const {
    base::tsan::acquire(fn.get());
    (*fn)();
    base::tsan::release(fn.get());
  }
};
thread_local const PostGuard* t_guard = nullptr;

// The closure under the thread's guard, if any.
std::function<void()> guarded(std::function<void()> fn) {
  const auto* holds = PostGuard::current();
  if (holds == nullptr) return fn;
  return [holds = *holds, fn = std::move(fn)] {
    if (holds()) fn();
  };
}
}  // namespace

PostGuard::PostGuard(std::function<bool()> holds) : holds_(std::move(holds)), outer_(t_guard) {
  t_guard = this;
}

PostGuard::~PostGuard() { t_guard = outer_; }

const std::function<bool()>* PostGuard::current() {
  return t_guard != nullptr && t_guard->holds_ ? &t_guard->holds_ : nullptr;
}

void post(std::function<void()> fn) {
  // Checked before the count too, so that posts after the stop leave the count alone and the
  // stop's wait ends.
  if (!fn || g_stopped.load()) return;
  fn = guarded(std::move(fn));
  const InFlight in_flight;
  if (g_stopped.load()) return;
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  auto call = std::make_shared<std::function<void()>>(std::move(fn));
  base::tsan::release(call.get());
  // The event and the slot object that invokeMethod wraps around the closure are the queue's
  // own, ordered by its lock: their writes here go unrecorded (the UI thread reads them before
  // the closure's acquire).
  base::tsan::IgnoreAccesses queue_owned;
  QMetaObject::invokeMethod(app, EdgedCall{std::move(call)}, Qt::QueuedConnection);
}

void post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  if (delay <= std::chrono::milliseconds(0)) return post(std::move(fn));
  // The guard is checked when the delay has passed, not only when the timer is set.
  fn = guarded(std::move(fn));
  post([delay, fn = std::move(fn)]() mutable {
    if (auto* app = QCoreApplication::instance())
      QTimer::singleShot(delay, app, [fn = std::move(fn)] {
        if (!g_stopped.load(std::memory_order_acquire)) fn();
      });
  });
}

bool on_ui_thread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void stop_accepting_posts() {
  g_stopped.store(true);
  // A post in flight only hands its closure to the queue: it ends within microseconds.
  while (g_in_flight.load() != 0) std::this_thread::yield();
}

void drop_waiting_posts() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::removePostedEvents(nullptr, 0);
}

}  // namespace halvolauncher::ui
