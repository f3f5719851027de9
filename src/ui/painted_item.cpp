#include "ui/painted_item.h"

#include <QQuickWindow>
#include <QVariant>

#include "base/tsan.h"

namespace halvolauncher::ui {

namespace tsan = base::tsan;

namespace {

// The two hand-offs of a window: to its render thread at a sync's start (at the window's
// address), back to the UI thread at a sync's end or the scene graph's end (the next byte).
const void* to_render(const QQuickWindow* w) { return w; }
const void* to_ui(const QQuickWindow* w) { return reinterpret_cast<const char*>(w) + 1; }

// The connections below are made on the UI thread, and when the window's render thread already
// runs it may call them at once: Qt hands their slot objects over under its own lock. Released
// after they are made, acquired by each call on the render thread before it reads its capture.
const char kConnected = 0;

[[maybe_unused]] void tell_hand_offs(QQuickWindow* w) {
  static const char* const kTold = "halvoRenderHandOffsTold";
  if (w->property(kTold).toBool()) return;
  w->setProperty(kTold, true);
  // Each on the thread that emits it.
  QObject::connect(
      w, &QQuickWindow::afterAnimating, w, [w] { tsan::release(to_render(w)); },
      Qt::DirectConnection);
  QObject::connect(
      w, &QQuickWindow::beforeSynchronizing, w,
      [w] {
        tsan::acquire(&kConnected);
        tsan::acquire(to_render(w));
      },
      Qt::DirectConnection);
  QObject::connect(
      w, &QQuickWindow::afterSynchronizing, w,
      [w] {
        tsan::acquire(&kConnected);
        tsan::release(to_ui(w));
      },
      Qt::DirectConnection);
  QObject::connect(
      w, &QQuickWindow::sceneGraphInvalidated, w,
      [w] {
        tsan::acquire(&kConnected);
        tsan::release(to_ui(w));
      },
      Qt::DirectConnection);
  tsan::release(&kConnected);
  // The window's end frees these connections on the UI thread, after its render thread has run
  // them for the last time: told before they go.
  QObject::connect(w, &QObject::destroyed, [w] { tsan::acquire(to_ui(w)); });
}

}  // namespace

void PaintedItem::ui_writes() const {
  if (window_ != nullptr) tsan::acquire(to_ui(window_));
}

void PaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
#if defined(__SANITIZE_THREAD__)
  if (change == ItemSceneChange && value.window != nullptr) {
    ui_writes();  // what the render thread of the window it leaves did
    window_ = value.window;
    tell_hand_offs(value.window);
  }
#endif
  QQuickPaintedItem::itemChange(change, value);
}

}  // namespace halvolauncher::ui
