#pragma once

// PictureItem: a picture file of the application (a `qrc:` or `file:` URL) drawn to fit the item,
// keeping its aspect ratio, centred. The file is read by its suffix's reader alone: Qt Quick's
// Image asks every image plugin which formats it reads, loading them all with their libraries.
// Only a copy scaled smoothly to the item's pixel size is kept (small boxes stay sharp without
// mipmaps, and a 22 px logo does not hold a 256 px picture); a new size reads the file again.
// `sourceSize` is the picture's own size (empty when it cannot be read). UI thread only.

#include <QImage>
#include <QSize>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

#include "ui/painted_item.h"

namespace halvolauncher::ui {

class PictureItem : public halvolauncher::ui::PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl source READ source WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(QSize sourceSize READ source_size NOTIFY source_changed)

 public:
  explicit PictureItem(QQuickItem* parent = nullptr);

  QUrl source() const { return source_; }
  void set_source(const QUrl& source);
  QSize source_size() const { return source_size_; }

  ~PictureItem() override;
  void paint(QPainter* painter) override;

 signals:
  void source_changed();

 private:
  QUrl source_;
  QSize source_size_;
  QImage scaled_;  // the picture at the last drawn pixel size
};

}  // namespace halvolauncher::ui
