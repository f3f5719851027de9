#pragma once

// PaintedItem: a QQuickPaintedItem whose hand-offs to the render thread of Qt Quick's threaded
// render loop are told to ThreadSanitizer (src/base/tsan.h). The loop paints an item on the
// window's render thread while the UI thread waits for the frame's sync, and ends the window's
// scene graph there too, ordering the two threads with Qt's own locks, which the race detector
// does not see. Told here: what the UI thread did before a frame's sync happens before the sync
// (the window's afterAnimating, then beforeSynchronizing), and the sync or the scene graph's end
// happens before the item's next write on the UI thread (afterSynchronizing or
// sceneGraphInvalidated, then ui_writes()). An item calls ui_writes() before it changes what its
// paint() reads, and first in its destructor (before its members go). No-ops in builds without
// ThreadSanitizer.

#include <QQuickPaintedItem>

#include <QtQml/qqmlregistration.h>

namespace halvolauncher::ui {

class PaintedItem : public QQuickPaintedItem {
  Q_OBJECT
  // Known to QML (and to qmllint) as the items' base, never made from QML.
  QML_ANONYMOUS

 public:
  explicit PaintedItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

 protected:
  // On the UI thread, before a write of what paint() reads.
  void ui_writes() const;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  const QQuickWindow* window_ = nullptr;  // the last window the item was in
};

}  // namespace halvolauncher::ui
