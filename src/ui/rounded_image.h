#pragma once

// RoundedImageItem: a QImage drawn clipped to a rounded rectangle, without shader effects.
//
// `image` is a decoded picture (the windows' image properties); `radius` the corner radius in
// logical pixels (`square_bottom`: the top corners only, for a picture atop a rounded card);
// `fill_mode` Stretch, Cover (scaled keeping the aspect ratio until it covers the item, the
// overflow cut off, centred) or Fit (scaled to fit inside, centred); `align_left` puts a picture
// narrower than the item at its left edge instead of centring it. An empty image draws nothing.
// QML uses it through controls/ClippedImage.qml, which adds the accessible graphic role. UI
// thread only.

#include <QColor>
#include <QImage>

#include <QtQml/qqmlregistration.h>

#include "ui/painted_item.h"

namespace halvolauncher::ui {

class RoundedImageItem : public halvolauncher::ui::PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY radius_changed)
  Q_PROPERTY(bool square_bottom READ square_bottom WRITE set_square_bottom NOTIFY radius_changed)
  Q_PROPERTY(FillMode fill_mode READ fill_mode WRITE set_fill_mode NOTIFY fill_mode_changed)
  Q_PROPERTY(bool align_left READ align_left WRITE set_align_left NOTIFY fill_mode_changed)
  // When set, the picture is drawn in this colour (its alpha kept): white icons tinted.
  Q_PROPERTY(QColor tint READ tint WRITE set_tint NOTIFY tint_changed)
  Q_PROPERTY(int source_width READ source_width NOTIFY image_changed)
  Q_PROPERTY(int source_height READ source_height NOTIFY image_changed)

 public:
  enum FillMode { Stretch, Cover, Fit };
  Q_ENUM(FillMode)

  explicit RoundedImageItem(QQuickItem* parent = nullptr);

  QImage image() const { return image_; }
  void set_image(const QImage& image);
  qreal radius() const { return radius_; }
  void set_radius(qreal radius);
  bool square_bottom() const { return square_bottom_; }
  void set_square_bottom(bool square);
  FillMode fill_mode() const { return fill_mode_; }
  void set_fill_mode(FillMode mode);
  bool align_left() const { return align_left_; }
  void set_align_left(bool left);
  QColor tint() const { return tint_; }
  void set_tint(const QColor& tint);
  int source_width() const { return image_.width(); }
  int source_height() const { return image_.height(); }

  // Where the picture lands in item coordinates for the current size and fill mode.
  Q_INVOKABLE QRectF target_rect() const;

  ~RoundedImageItem() override;
  void paint(QPainter* painter) override;

 signals:
  void image_changed();
  void radius_changed();
  void fill_mode_changed();
  void tint_changed();

 private:
  QImage image_;
  qreal radius_ = 0;
  bool square_bottom_ = false;
  FillMode fill_mode_ = Cover;
  bool align_left_ = false;
  QColor tint_;
};

}  // namespace halvolauncher::ui
