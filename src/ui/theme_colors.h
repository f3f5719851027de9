#pragma once

// The launcher's one dark colour table. QML reads it through the ThemeColors singleton (the
// theme, ui/theme/Theme.qml, takes every colour from it); engine() builds the standard widgets'
// palette from the same constants. The singleton lives on the UI thread; the constants are plain
// values for any thread.

#include <QColor>
#include <QObject>

#include <QtQml/qqmlregistration.h>

namespace halvolauncher::ui {

namespace colors {
// Surfaces
inline constexpr QRgb kBar = 0xff151515;
inline constexpr QRgb kHover = 0xff1b1b1b;
inline constexpr QRgb kLine = 0xff222222;
inline constexpr QRgb kPressed = 0xff2b2b2b;
inline constexpr QRgb kBorder = 0xff262626;
inline constexpr QRgb kBorderStrong = 0xff383838;
inline constexpr QRgb kBackdrop = 0xff0e0e0e;
inline constexpr QRgb kShadow = 0xff000000;
// Text and icons
inline constexpr QRgb kMuted = 0xff6f6f6f;
inline constexpr QRgb kIdle = 0xffa3a3a3;
inline constexpr QRgb kLight = 0xffd9d9d9;
inline constexpr QRgb kWhite = 0xffffffff;
// Accents
inline constexpr QRgb kBlue = 0xff3b82f6;
inline constexpr QRgb kBlueLight = 0xff60a5fa;
inline constexpr QRgb kBlueDark = 0xff1d4ed8;
inline constexpr QRgb kBlueSelection = 0xff2563eb;
inline constexpr QRgb kGreen = 0xff22c55e;
inline constexpr QRgb kGreenDark = 0xff16a34a;
inline constexpr QRgb kAmber = 0xfff59e0b;
inline constexpr QRgb kRed = 0xffef4444;
inline constexpr QRgb kRedLight = 0xfff87171;
inline constexpr QRgb kRedDark = 0xff7f1d1d;
}  // namespace colors

class ThemeColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor bar READ bar CONSTANT)
  Q_PROPERTY(QColor hover READ hover CONSTANT)
  Q_PROPERTY(QColor line READ line CONSTANT)
  Q_PROPERTY(QColor pressed READ pressed CONSTANT)
  Q_PROPERTY(QColor border READ border CONSTANT)
  Q_PROPERTY(QColor borderStrong READ borderStrong CONSTANT)
  Q_PROPERTY(QColor backdrop READ backdrop CONSTANT)
  Q_PROPERTY(QColor shadow READ shadow CONSTANT)
  Q_PROPERTY(QColor muted READ muted CONSTANT)
  Q_PROPERTY(QColor idle READ idle CONSTANT)
  Q_PROPERTY(QColor light READ light CONSTANT)
  Q_PROPERTY(QColor white READ white CONSTANT)
  Q_PROPERTY(QColor blue READ blue CONSTANT)
  Q_PROPERTY(QColor blueLight READ blueLight CONSTANT)
  Q_PROPERTY(QColor blueDark READ blueDark CONSTANT)
  Q_PROPERTY(QColor blueSelection READ blueSelection CONSTANT)
  Q_PROPERTY(QColor green READ green CONSTANT)
  Q_PROPERTY(QColor greenDark READ greenDark CONSTANT)
  Q_PROPERTY(QColor amber READ amber CONSTANT)
  Q_PROPERTY(QColor red READ red CONSTANT)
  Q_PROPERTY(QColor redLight READ redLight CONSTANT)
  Q_PROPERTY(QColor redDark READ redDark CONSTANT)

 public:
  explicit ThemeColors(QObject* parent = nullptr) : QObject(parent) {}

  QColor bar() const { return QColor::fromRgb(colors::kBar); }
  QColor hover() const { return QColor::fromRgb(colors::kHover); }
  QColor line() const { return QColor::fromRgb(colors::kLine); }
  QColor pressed() const { return QColor::fromRgb(colors::kPressed); }
  QColor border() const { return QColor::fromRgb(colors::kBorder); }
  QColor borderStrong() const { return QColor::fromRgb(colors::kBorderStrong); }
  QColor backdrop() const { return QColor::fromRgb(colors::kBackdrop); }
  QColor shadow() const { return QColor::fromRgb(colors::kShadow); }
  QColor muted() const { return QColor::fromRgb(colors::kMuted); }
  QColor idle() const { return QColor::fromRgb(colors::kIdle); }
  QColor light() const { return QColor::fromRgb(colors::kLight); }
  QColor white() const { return QColor::fromRgb(colors::kWhite); }
  QColor blue() const { return QColor::fromRgb(colors::kBlue); }
  QColor blueLight() const { return QColor::fromRgb(colors::kBlueLight); }
  QColor blueDark() const { return QColor::fromRgb(colors::kBlueDark); }
  QColor blueSelection() const { return QColor::fromRgb(colors::kBlueSelection); }
  QColor green() const { return QColor::fromRgb(colors::kGreen); }
  QColor greenDark() const { return QColor::fromRgb(colors::kGreenDark); }
  QColor amber() const { return QColor::fromRgb(colors::kAmber); }
  QColor red() const { return QColor::fromRgb(colors::kRed); }
  QColor redLight() const { return QColor::fromRgb(colors::kRedLight); }
  QColor redDark() const { return QColor::fromRgb(colors::kRedDark); }
};

}  // namespace halvolauncher::ui
