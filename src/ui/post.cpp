#include "ui/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace halvolauncher::ui {
namespace {
std::atomic<bool> g_stopped{false};
}

void post(std::function<void()> fn) {
  if (!fn || g_stopped.load(std::memory_order_acquire)) return;
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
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
