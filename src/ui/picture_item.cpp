#include "ui/picture_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "ui/window_host.h"

namespace halvolauncher::ui {

PictureItem::PictureItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PictureItem::set_source(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  QString path;
  if (source.scheme() == QLatin1String("qrc"))
    path = QLatin1Char(':') + source.path();
  else if (source.isLocalFile())
    path = source.toLocalFile();
  image_ = path.isEmpty() ? QImage() : read_picture(path);
  scaled_ = QImage();
  update();
  emit source_changed();
}

void PictureItem::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  const qreal s = std::min(width() / image_.width(), height() / image_.height());
  const QSizeF size(image_.width() * s, image_.height() * s);
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
  if (scaled_.size() != pixels)
    scaled_ = pixels == image_.size()
                  ? image_
                  : image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, scaled_);
}

}  // namespace halvolauncher::ui
