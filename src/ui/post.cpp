#include "ui/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace halvolauncher::ui {
namespace {
std::atomic<bool> g_stopped{false};

#if defined(__SANITIZE_THREAD__)
// Qt's event queue locks with its own futex-based mutex, which ThreadSanitizer does not see: a
// release at each post and an acquire where the closure runs give it the edge the queue makes
// (everything the posting thread did before the post happens before the closure).
char g_queue_edge;
#endif
}  // namespace

void post(std::function<void()> fn) {
  if (!fn || g_stopped.load(std::memory_order_acquire)) return;
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&g_queue_edge);
  fn = [fn = std::move(fn)] {
    __tsan_acquire(&g_queue_edge);
    fn();
  };
#endif
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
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

}  // namespace halvolauncher::ui
