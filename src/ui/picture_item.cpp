/*
 * Draws a picture in two stages: setting the source reads only its dimensions, and painting
 * decodes the file and caches a copy at the needed pixel size. The UI thread writes what the
 * render thread paints from, so writes are announced first.
 */
#include "ui/picture_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "ui/window_host.h"

namespace halvolauncher::ui {

PictureItem::PictureItem(QQuickItem* parent) : PaintedItem(parent) {}

void PictureItem::set_source(const QUrl& source) {
  ui_writes();
  if (source == source_) return;
  source_ = source;
  const QString file = picture_path(source);
  source_size_ = file.isEmpty() ? QSize() : picture_size(file);
  scaled_ = QImage();
  update();
  emit source_changed();
}

PictureItem::~PictureItem() { ui_writes(); }

// A 200x200 picture in a 100x50 item gives s = 0.25 and a 50x50 target at (25, 0); at a pixel
// ratio of 2 the cached copy is 100x100.
void PictureItem::paint(QPainter* painter) {
  if (source_size_.isEmpty() || width() <= 0 || height() <= 0) return;
  const qreal s = std::min(width() / source_size_.width(), height() / source_size_.height());
  const QSizeF size(source_size_.width() * s, source_size_.height() * s);
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                     std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
  // An empty cache measures 0x0 and `pixels` is at least 1x1, so a new source is read here.
  if (scaled_.size() != pixels) {
    const QImage picture = read_picture(picture_path(source_));
    scaled_ = picture.isNull() || picture.size() == pixels
                  ? picture
                  : picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (scaled_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, scaled_);
}

}  // namespace halvolauncher::ui
