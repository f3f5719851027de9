#include "ui/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
// In the runtime, not in GCC 12's header: the calling thread's reads and writes go unrecorded.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace halvolauncher::ui {
namespace {
std::atomic<bool> g_stopped{false};

#if defined(__SANITIZE_THREAD__)
// Qt's event queue locks with its own futex-based mutex, which ThreadSanitizer does not see: a
// release at each post and an acquire where the closure starts (or, for a post the loop drops
// unrun, where it is destroyed) give it the edge the queue makes: everything the posting thread
// did before the post happens before the closure.
char g_queue_edge;

struct EdgedCall {
  std::function<void()> fn;
  EdgedCall(std::function<void()> f) : fn(std::move(f)) {}
  EdgedCall(const EdgedCall&) = default;
  EdgedCall(EdgedCall&&) = default;
  // A moved-from copy (left on the posting thread) is empty and takes no edge.
  ~EdgedCall() {
    if (fn) __tsan_acquire(&g_queue_edge);
  }
  void operator()() {
    __tsan_acquire(&g_queue_edge);
    fn();
  }
};
#endif
}  // namespace

void post(std::function<void()> fn) {
  if (!fn || g_stopped.load(std::memory_order_acquire)) return;
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
#if defined(__SANITIZE_THREAD__)
  // The closure is built before the release; the event and the slot object that invokeMethod
  // wraps around it are the queue's own, ordered by its lock, and their writes here are not
  // recorded (the UI thread reads them before the closure's acquire).
  fn = EdgedCall(std::move(fn));
  __tsan_release(&g_queue_edge);
  __tsan_ignore_thread_begin();
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  __tsan_ignore_thread_end();
#else
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
#endif
}

void post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  if (delay <= std::chrono::milliseconds(0)) return post(std::move(fn));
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

void stop_accepting_posts() { g_stopped.store(true, std::memory_order_release); }

void drop_waiting_posts() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::removePostedEvents(nullptr, 0);
}

}  // namespace halvolauncher::ui
