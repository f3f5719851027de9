// The colour table, pinned to the product's own values: UI tests compare what they see with the
// table's constants, so a wrong entry would pass all of them. Each entry is checked twice, as
// the constant and as the ThemeColors property QML reads, against the written value here (for a
// translucent entry: its base colour with the alpha byte the product gives it); every property
// of ThemeColors must have a row.
#include <QColor>
#include <QMetaProperty>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ui/theme_colors.h"

namespace {

namespace colors = halvolauncher::ui::colors;

struct Entry {
  const char* property;
  QRgb constant;
  const char* value;  // "#aarrggbb"
};

const Entry kPalette[] = {
    // Surfaces
    {"bar", colors::kBar, "#ff151515"},
    {"hover", colors::kHover, "#ff1b1b1b"},
    {"line", colors::kLine, "#ff222222"},
    {"pressed", colors::kPressed, "#ff2b2b2b"},
    {"border", colors::kBorder, "#ff262626"},
    {"borderStrong", colors::kBorderStrong, "#ff383838"},
    {"backdrop", colors::kBackdrop, "#ff0e0e0e"},
    {"shadow", colors::kShadow, "#ff000000"},
    // Text and icons
    {"muted", colors::kMuted, "#ff6f6f6f"},
    {"idle", colors::kIdle, "#ffa3a3a3"},
    {"light", colors::kLight, "#ffd9d9d9"},
    {"white", colors::kWhite, "#ffffffff"},
    // Accents
    {"blue", colors::kBlue, "#ff3b82f6"},
    {"blueLight", colors::kBlueLight, "#ff60a5fa"},
    {"blueDark", colors::kBlueDark, "#ff1d4ed8"},
    {"blueSelection", colors::kBlueSelection, "#ff2563eb"},
    {"green", colors::kGreen, "#ff22c55e"},
    {"greenDark", colors::kGreenDark, "#ff16a34a"},
    {"amber", colors::kAmber, "#fff59e0b"},
    {"red", colors::kRed, "#ffef4444"},
    {"redLight", colors::kRedLight, "#fff87171"},
    {"redDark", colors::kRedDark, "#ff7f1d1d"},
    // Other shades
    {"purple", colors::kPurple, "#ffa855f7"},
    {"unrated", colors::kUnrated, "#ff444444"},
    {"widgetMid", colors::kWidgetMid, "#ff3a3a3a"},
    {"widgetDark", colors::kWidgetDark, "#ff5a5a5a"},
    // Translucent: black at 0x30, 0x50, 0.6, 0xb8 and 200 of 255
    {"shadowA30", colors::kShadowA30, "#30000000"},
    {"shadowA50", colors::kShadowA50, "#50000000"},
    {"shadowA99", colors::kShadowA99, "#99000000"},
    {"shadowAB8", colors::kShadowAB8, "#b8000000"},
    {"shadowAC8", colors::kShadowAC8, "#c8000000"},
    // #0e0e0e at 0.9
    {"backdropAE5", colors::kBackdropAE5, "#e50e0e0e"},
    {"backdropAE6", colors::kBackdropAE6, "#e60e0e0e"},
    // #1b1b1b at 0.53
    {"hoverA87", colors::kHoverA87, "#871b1b1b"},
    // #222222 fully transparent (a gradient's far end)
    {"lineA00", colors::kLineA00, "#00222222"},
    {"idleA28", colors::kIdleA28, "#28a3a3a3"},
    // #3b82f6 at 0.15, 0.27, 0.33, 0.4 and 0.53
    {"blueA26", colors::kBlueA26, "#263b82f6"},
    {"blueA45", colors::kBlueA45, "#453b82f6"},
    {"blueA54", colors::kBlueA54, "#543b82f6"},
    {"blueA66", colors::kBlueA66, "#663b82f6"},
    {"blueA87", colors::kBlueA87, "#873b82f6"},
    // #1d4ed8 at 0.13 and 0.15
    {"blueDarkA21", colors::kBlueDarkA21, "#211d4ed8"},
    {"blueDarkA26", colors::kBlueDarkA26, "#261d4ed8"},
    // #22c55e at 0.13 and 0.15
    {"greenA21", colors::kGreenA21, "#2122c55e"},
    {"greenA26", colors::kGreenA26, "#2622c55e"},
    // #f59e0b at 0.27 and 0.4
    {"amberA45", colors::kAmberA45, "#45f59e0b"},
    {"amberA66", colors::kAmberA66, "#66f59e0b"},
    // #ef4444 at 0.13, 0.2, 0.5 and 0.53
    {"redA21", colors::kRedA21, "#21ef4444"},
    {"redA33", colors::kRedA33, "#33ef4444"},
    {"redA80", colors::kRedA80, "#80ef4444"},
    {"redA87", colors::kRedA87, "#87ef4444"},
};

TEST(Palette, EveryEntryHasTheProductsValue) {
  halvolauncher::ui::ThemeColors theme;
  std::set<std::string> pinned;
  for (const auto& e : kPalette) {
    SCOPED_TRACE(e.property);
    pinned.insert(e.property);
    EXPECT_EQ(QColor::fromRgba(e.constant).name(QColor::HexArgb).toStdString(), e.value);
    const QVariant read = theme.property(e.property);
    ASSERT_TRUE(read.isValid()) << "no such ThemeColors property";
    EXPECT_EQ(read.value<QColor>().name(QColor::HexArgb).toStdString(), e.value);
  }
  const QMetaObject& meta = halvolauncher::ui::ThemeColors::staticMetaObject;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
    EXPECT_TRUE(pinned.contains(meta.property(i).name()))
        << meta.property(i).name() << " has no row in the table";
}

}  // namespace
