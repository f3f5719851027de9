#pragma once

// The launcher's one dark colour table. QML reads it through the ThemeColors singleton (the
// theme, ui/theme/Theme.qml, takes every colour from it); engine() builds the standard widgets'
// palette from the same constants. The singleton lives on the UI thread; the constants are plain
// values for any thread.

#include <QColor>
#include <QObject>
#include <cstddef>
#include <utility>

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
// Other shades
inline constexpr QRgb kPurple = 0xffa855f7;      // achievements icon
inline constexpr QRgb kUnrated = 0xff444444;     // age rating badge without a rating colour
inline constexpr QRgb kWidgetMid = 0xff3a3a3a;   // profile window's standard widgets: mid shade
inline constexpr QRgb kWidgetDark = 0xff5a5a5a;  // profile window's standard widgets: dark shade
// Translucent variants: kNameAxx is kName with the alpha byte 0xxx.
inline constexpr QRgb kShadowA30 = 0x30000000;
inline constexpr QRgb kShadowA50 = 0x50000000;
inline constexpr QRgb kShadowA99 = 0x99000000;
inline constexpr QRgb kShadowAB8 = 0xb8000000;
inline constexpr QRgb kShadowAC8 = 0xc8000000;
inline constexpr QRgb kBackdropAE5 = 0xe50e0e0e;
inline constexpr QRgb kBackdropAE6 = 0xe60e0e0e;
inline constexpr QRgb kHoverA87 = 0x871b1b1b;
inline constexpr QRgb kLineA00 = 0x00222222;
inline constexpr QRgb kIdleA28 = 0x28a3a3a3;
inline constexpr QRgb kBlueA26 = 0x263b82f6;
inline constexpr QRgb kBlueA45 = 0x453b82f6;
inline constexpr QRgb kBlueA54 = 0x543b82f6;
inline constexpr QRgb kBlueA66 = 0x663b82f6;
inline constexpr QRgb kBlueA87 = 0x873b82f6;
inline constexpr QRgb kBlueDarkA21 = 0x211d4ed8;
inline constexpr QRgb kBlueDarkA26 = 0x261d4ed8;
inline constexpr QRgb kGreenA21 = 0x2122c55e;
inline constexpr QRgb kGreenA26 = 0x2622c55e;
inline constexpr QRgb kAmberA45 = 0x45f59e0b;
inline constexpr QRgb kAmberA66 = 0x66f59e0b;
inline constexpr QRgb kRedA21 = 0x21ef4444;
inline constexpr QRgb kRedA33 = 0x33ef4444;
inline constexpr QRgb kRedA80 = 0x80ef4444;
inline constexpr QRgb kRedA87 = 0x87ef4444;

// The colour c with the alpha byte a (0..255).
constexpr QRgb with_alpha(QRgb c, int a) { return (c & 0x00ffffffu) | (QRgb(a & 0xff) << 24); }

namespace detail {
constexpr char hex_digit(QRgb c, int shift) { return "0123456789abcdef"[(c >> shift) & 0xf]; }
template <QRgb C, int Digits, std::size_t... I>
struct NameChars {
  static constexpr char value[] = {'#', hex_digit(C, 4 * (Digits - 1 - int(I)))..., '\0'};
};
template <QRgb C, int Digits, std::size_t... I>
constexpr const char* name_of(std::index_sequence<I...>) {
  return NameChars<C, Digits, I...>::value;
}
}  // namespace detail

// An entry's name as a constant string, for tables that hold colours by name: "#rrggbb" (what
// QColor::name() gives), "#aarrggbb" for a translucent entry; argb_name is always "#aarrggbb"
// (QColor::name(QColor::HexArgb)).
template <QRgb C>
inline constexpr const char* name = detail::name_of<C, qAlpha(C) != 255 ? 8 : 6>(
    std::make_index_sequence<qAlpha(C) != 255 ? 8 : 6>());
template <QRgb C>
inline constexpr const char* argb_name = detail::name_of<C, 8>(std::make_index_sequence<8>());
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
  Q_PROPERTY(QColor purple READ purple CONSTANT)
  Q_PROPERTY(QColor unrated READ unrated CONSTANT)
  Q_PROPERTY(QColor widgetMid READ widgetMid CONSTANT)
  Q_PROPERTY(QColor widgetDark READ widgetDark CONSTANT)
  Q_PROPERTY(QColor shadowA30 READ shadowA30 CONSTANT)
  Q_PROPERTY(QColor shadowA50 READ shadowA50 CONSTANT)
  Q_PROPERTY(QColor shadowA99 READ shadowA99 CONSTANT)
  Q_PROPERTY(QColor shadowAB8 READ shadowAB8 CONSTANT)
  Q_PROPERTY(QColor shadowAC8 READ shadowAC8 CONSTANT)
  Q_PROPERTY(QColor backdropAE5 READ backdropAE5 CONSTANT)
  Q_PROPERTY(QColor backdropAE6 READ backdropAE6 CONSTANT)
  Q_PROPERTY(QColor hoverA87 READ hoverA87 CONSTANT)
  Q_PROPERTY(QColor lineA00 READ lineA00 CONSTANT)
  Q_PROPERTY(QColor idleA28 READ idleA28 CONSTANT)
  Q_PROPERTY(QColor blueA26 READ blueA26 CONSTANT)
  Q_PROPERTY(QColor blueA45 READ blueA45 CONSTANT)
  Q_PROPERTY(QColor blueA54 READ blueA54 CONSTANT)
  Q_PROPERTY(QColor blueA66 READ blueA66 CONSTANT)
  Q_PROPERTY(QColor blueA87 READ blueA87 CONSTANT)
  Q_PROPERTY(QColor blueDarkA21 READ blueDarkA21 CONSTANT)
  Q_PROPERTY(QColor blueDarkA26 READ blueDarkA26 CONSTANT)
  Q_PROPERTY(QColor greenA21 READ greenA21 CONSTANT)
  Q_PROPERTY(QColor greenA26 READ greenA26 CONSTANT)
  Q_PROPERTY(QColor amberA45 READ amberA45 CONSTANT)
  Q_PROPERTY(QColor amberA66 READ amberA66 CONSTANT)
  Q_PROPERTY(QColor redA21 READ redA21 CONSTANT)
  Q_PROPERTY(QColor redA33 READ redA33 CONSTANT)
  Q_PROPERTY(QColor redA80 READ redA80 CONSTANT)
  Q_PROPERTY(QColor redA87 READ redA87 CONSTANT)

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
  QColor purple() const { return QColor::fromRgba(colors::kPurple); }
  QColor unrated() const { return QColor::fromRgba(colors::kUnrated); }
  QColor widgetMid() const { return QColor::fromRgba(colors::kWidgetMid); }
  QColor widgetDark() const { return QColor::fromRgba(colors::kWidgetDark); }
  QColor shadowA30() const { return QColor::fromRgba(colors::kShadowA30); }
  QColor shadowA50() const { return QColor::fromRgba(colors::kShadowA50); }
  QColor shadowA99() const { return QColor::fromRgba(colors::kShadowA99); }
  QColor shadowAB8() const { return QColor::fromRgba(colors::kShadowAB8); }
  QColor shadowAC8() const { return QColor::fromRgba(colors::kShadowAC8); }
  QColor backdropAE5() const { return QColor::fromRgba(colors::kBackdropAE5); }
  QColor backdropAE6() const { return QColor::fromRgba(colors::kBackdropAE6); }
  QColor hoverA87() const { return QColor::fromRgba(colors::kHoverA87); }
  QColor lineA00() const { return QColor::fromRgba(colors::kLineA00); }
  QColor idleA28() const { return QColor::fromRgba(colors::kIdleA28); }
  QColor blueA26() const { return QColor::fromRgba(colors::kBlueA26); }
  QColor blueA45() const { return QColor::fromRgba(colors::kBlueA45); }
  QColor blueA54() const { return QColor::fromRgba(colors::kBlueA54); }
  QColor blueA66() const { return QColor::fromRgba(colors::kBlueA66); }
  QColor blueA87() const { return QColor::fromRgba(colors::kBlueA87); }
  QColor blueDarkA21() const { return QColor::fromRgba(colors::kBlueDarkA21); }
  QColor blueDarkA26() const { return QColor::fromRgba(colors::kBlueDarkA26); }
  QColor greenA21() const { return QColor::fromRgba(colors::kGreenA21); }
  QColor greenA26() const { return QColor::fromRgba(colors::kGreenA26); }
  QColor amberA45() const { return QColor::fromRgba(colors::kAmberA45); }
  QColor amberA66() const { return QColor::fromRgba(colors::kAmberA66); }
  QColor redA21() const { return QColor::fromRgba(colors::kRedA21); }
  QColor redA33() const { return QColor::fromRgba(colors::kRedA33); }
  QColor redA80() const { return QColor::fromRgba(colors::kRedA80); }
  QColor redA87() const { return QColor::fromRgba(colors::kRedA87); }
};

}  // namespace halvolauncher::ui
