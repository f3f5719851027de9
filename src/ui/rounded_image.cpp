/*
 * Paints a picture through a rounded clip path. Each setter returns early on an unchanged value,
 * otherwise stores it, schedules a repaint and emits a signal; paint() later reads the stored
 * fields and asks target_rect() where the picture goes.
 */
#include "ui/rounded_image.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace halvolauncher::ui {

RoundedImageItem::RoundedImageItem(QQuickItem* parent) : PaintedItem(parent) {
  setAntialiasing(true);
}

void RoundedImageItem::set_image(const QImage& image) {
  ui_writes();
  // Compares the identity of the pixel data, not the pixels: a shared copy counts as unchanged,
  // while an equal picture decoded again repaints.
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  update();
  emit image_changed();
}

void RoundedImageItem::set_radius(qreal radius) {
  ui_writes();
  if (radius == radius_) return;
  radius_ = radius;
  update();
  emit radius_changed();
}

void RoundedImageItem::set_square_bottom(bool square) {
  ui_writes();
  if (square == square_bottom_) return;
  square_bottom_ = square;
  update();
  emit radius_changed();
}

void RoundedImageItem::set_fill_mode(FillMode mode) {
  ui_writes();
  if (mode == fill_mode_) return;
  fill_mode_ = mode;
  update();
  emit fill_mode_changed();
}

void RoundedImageItem::set_align_left(bool left) {
  ui_writes();
  if (left == align_left_) return;
  align_left_ = left;
  update();
  emit fill_mode_changed();
}

QRectF RoundedImageItem::target_rect() const {
  const QRectF box(0, 0, width(), height());
  if (image_.isNull() || fill_mode_ == Stretch) return box;
  const qreal sx = box.width() / image_.width();
  const qreal sy = box.height() / image_.height();
  // A 200x100 picture in a 100x100 item has sx 0.5 and sy 1: Cover takes 1 and starts at x = -50,
  // Fit takes 0.5 and starts at y = 25.
  const qreal s = fill_mode_ == Cover ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF size(image_.width() * s, image_.height() * s);
  const qreal x = align_left_ ? 0 : (box.width() - size.width()) / 2;
  return QRectF(QPointF(x, (box.height() - size.height()) / 2), size);
}

void RoundedImageItem::set_tint(const QColor& tint) {
  ui_writes();
  if (tint == tint_) return;
  tint_ = tint;
  emit tint_changed();
  update();
}

RoundedImageItem::~RoundedImageItem() { ui_writes(); }

void RoundedImageItem::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
  if (square_bottom_) {
    QPainterPath bottom;
    // Joining the lower half fills in the bottom corners; the top curves never reach past the
    // middle, as Qt limits the radius to half the height.
    bottom.addRect(QRectF(0, height() / 2, width(), height() / 2));
    clip = clip.united(bottom);
  }
  painter->setClipPath(clip);
  if (!tint_.isValid()) {
    painter->drawImage(target_rect(), image_);
    return;
  }
  // SourceIn keeps the alpha already in `tinted` and replaces its colour; painting there leaves
  // image_ as it was, so the tint can change later.
  QImage tinted = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter recolour(&tinted);
  recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
  recolour.fillRect(tinted.rect(), tint_);
  recolour.end();
  painter->drawImage(target_rect(), tinted);
}

}  // namespace halvolauncher::ui
