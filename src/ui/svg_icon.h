#pragma once

// SvgIconItem: draws an inline SVG icon, tinted without shader effects.
//
// The icons are documents whose strokes (and fills) are written in white, "#ffffff"; the item
// draws the document with every "#ffffff" replaced by `color`, so a tint is a re-rendered vector
// image at the item's size (crisp at any scale, fine in the software renderer). Rotation and
// opacity animations work as on any item. QML uses it through controls/SvgIcon.qml, which adds
// the accessible graphic role. UI thread only.

#include <QColor>
#include <QString>
#include <memory>

#include <QtQml/qqmlregistration.h>

#include "ui/painted_item.h"

class QSvgRenderer;

namespace halvolauncher::ui {

class SvgIconItem : public halvolauncher::ui::PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString svg READ svg WRITE set_svg NOTIFY svg_changed)
  Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)
  Q_PROPERTY(bool valid READ valid NOTIFY svg_changed)

 public:
  explicit SvgIconItem(QQuickItem* parent = nullptr);
  ~SvgIconItem() override;

  QString svg() const { return svg_; }
  void set_svg(const QString& svg);
  QColor color() const { return color_; }
  void set_color(const QColor& color);
  // The document parses as SVG.
  bool valid() const;

  void paint(QPainter* painter) override;

 signals:
  void svg_changed();
  void color_changed();

 private:
  void reload();

  QString svg_;
  QColor color_{Qt::white};
  std::unique_ptr<QSvgRenderer> renderer_;
};

}  // namespace halvolauncher::ui
