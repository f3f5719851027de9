#include "ui/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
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

bool on_ui_thread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void stop_accepting_posts() { g_stopped.store(true, std::memory_order_release); }

}  // namespace halvolauncher::ui
