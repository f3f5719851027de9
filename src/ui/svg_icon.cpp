#include "ui/svg_icon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace halvolauncher::ui {

SvgIconItem::SvgIconItem(QQuickItem* parent)
    : PaintedItem(parent), renderer_(std::make_unique<QSvgRenderer>()) {
  setAntialiasing(true);
}

SvgIconItem::~SvgIconItem() { ui_writes(); }

void SvgIconItem::set_svg(const QString& svg) {
  ui_writes();
  if (svg == svg_) return;
  svg_ = svg;
  reload();
  emit svg_changed();
}

void SvgIconItem::set_color(const QColor& color) {
  ui_writes();
  if (color == color_) return;
  color_ = color;
  reload();
  emit color_changed();
}

bool SvgIconItem::valid() const { return renderer_->isValid(); }

void SvgIconItem::reload() {
  QString doc = svg_;
  // Opacity of the tint goes to the stroke/fill opacity attributes' multiplier: draw the opaque
  // colour and let the painter apply the alpha.
  doc.replace(QStringLiteral("#ffffff"), color_.name(QColor::HexRgb), Qt::CaseInsensitive);
  renderer_->load(doc.toUtf8());
  update();
}

void SvgIconItem::paint(QPainter* painter) {
  if (!renderer_->isValid()) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setOpacity(color_.alphaF());
  renderer_->render(painter, QRectF(0, 0, width(), height()));
}

}  // namespace halvolauncher::ui
