#pragma once

// Shared by the benchmarks that run the real main window offscreen.

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "base/error.h"
#include "ui/windows/main_window.h"

namespace halvobench {

// The offscreen platform unless the environment chose one; call before the application exists.
inline void default_to_offscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main window with its QML, or the reason it could not be made printed to stderr.
inline halvolauncher::base::Result<halvolauncher::ui::MainWindow> main_window() {
  auto created = halvolauncher::ui::MainWindow::create();
  if (!created) std::fprintf(stderr, "main window: %s\n", created.error().chain().c_str());
  return created;
}

// Pending events, then one frame drawn now (the basic render loop draws on the update request).
inline void frame(QQuickWindow* window) {
  QCoreApplication::processEvents();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window, &request);
}

// The first item named `name` in the tree below `item` (itself included), or null.
inline QQuickItem* find_named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_named(child, name)) return found;
  return nullptr;
}

// How many items below `item` (itself included) are named `name`.
inline int count_named(const QQuickItem* item, const QString& name) {
  int n = item->objectName() == name ? 1 : 0;
  for (const QQuickItem* child : item->childItems()) n += count_named(child, name);
  return n;
}

}  // namespace halvobench
