#pragma once

// The platform side of one exported window: its QML tree, loaded into the shared engine with the
// window's state object as the root's required property `state`, and its QQuickWindow.
// A host without a loaded window (the facades' create_without_ui) makes every operation a no-op.
// UI thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include "base/error.h"

class QIcon;
class QImage;
class QQuickWindow;

namespace halvolauncher::ui {

// The file behind a `qrc:` or `file:` URL, as the readers below take it; empty for other URLs.
QString picture_path(const QUrl& url);
// A picture file (or resource) decoded in the format its name ends in; a null image when it cannot
// be read. QImage's and QIcon's own file loading probe the picture with every image-format plugin,
// loading each of them with its libraries.
QImage read_picture(const QString& path);
// Its size, read from the header alone; invalid when it cannot be read.
QSize picture_size(const QString& path);
// The icon of such a picture, one per path, which reads the picture again at each request and
// holds no pixels; a null icon when it cannot be read. UI thread only.
QIcon picture_icon(const QString& path);

class WindowHost {
 public:
  WindowHost() = default;
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Loads the QML file at url, whose root must be a Window with `required property var state`
  // (or a typed one); a `window_icon` URL property on the root becomes the window's icon, and a
  // `shown_once` bool property is set before the window first shows (QML's own `visible` does
  // not follow a show from C++), so the window can make its content only then. A root whose
  // `released_when_hidden` bool property is true is destroyed when hidden (what it held goes
  // with it) and loaded again, on the same state, at the next show. The window is not shown. On
  // failure the error carries every QML error ("file:line: message") and no object is left
  // behind.
  base::Status load(const QString& url, QObject* state);

  // The loaded window; null while a window released when hidden is hidden.
  QQuickWindow* window() const { return window_; }

  // Loads a released window again first (on failure the window stays unshown).
  void show();
  void hide();
  // True while the window is not shown; a minimised window counts as shown.
  bool is_hidden() const;
  // Un-minimises a shown window, then shows it.
  void restore();
  // Sets `shown_once` (see load) for a window that its caller shows by itself.
  void mark_shown();

 private:
  base::Status make_window();
  // Makes a released window again; false when there is none.
  bool ensure_window();

  QQuickWindow* window_ = nullptr;
  // The window released by the last hide until its deferred deletion.
  QPointer<QObject> released_;
  QString url_;
  QObject* state_ = nullptr;
  bool released_when_hidden_ = false;
};

}  // namespace halvolauncher::ui
