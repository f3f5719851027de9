// The store game page's label/value line offscreen: caption and value geometry, the value's
// elision and its colour by highlight, plain text and accessibility.
#include <QFont>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/theme_colors.h"

namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

// Each highlight state gets its own host, so the colour is checked as an initial value before the
// property is flipped on the live component.
TEST(StoreInfoField, CaptionThenTheElidedValueInItsColour) {
  struct Case {
    bool highlight;
    QColor colour;
  } cases[] = {{false, QColor(colors::kLight)}, {true, QColor(colors::kBlueLight)}};
  for (const auto& c : cases) {
    // The value carries markup and is far wider than its column, so one string serves both the
    // plain text and the elision checks.
    h::ComponentHost host(QStringLiteral("pages/store/game/StoreInfoField.qml"),
                          {{"label", "DESENVOLVEDOR"},
                           {"value", "<b>Estúdio</b> com um nome muito, muito longo mesmo"},
                           {"highlight", c.highlight}},
                          {260, 20});
    ASSERT_NE(host.root(), nullptr);
    auto* caption = host.item("store_info_caption");
    auto* value = host.item("store_info_value");
    EXPECT_DOUBLE_EQ(h::scene_rect(caption).width(), 100);
    EXPECT_EQ(caption->property("font").value<QFont>().pixelSize(), 10);
    EXPECT_EQ(caption->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(h::color_of(caption), QColor(colors::kMuted));
    // The caption's 100 px plus a 12 px gap put the value at 112.
    EXPECT_DOUBLE_EQ(h::scene_rect(value).left(), 112);
    // The value takes the rest of the 260 px host: 260 - 112 = 148.
    EXPECT_DOUBLE_EQ(h::scene_rect(value).width(), 148);
    EXPECT_EQ(value->property("font").value<QFont>().pixelSize(), 11);
    EXPECT_EQ(h::color_of(value), c.colour);
    EXPECT_TRUE(value->property("truncated").toBool()) << "the long value is elided";
    EXPECT_EQ(value->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(h::accessible_text(caption), "DESENVOLVEDOR");
    // Nothing waits between this change and the next check, so a colour read only at creation, or
    // one still at its old value while animating, would fail.
    host.set("highlight", !c.highlight);
    EXPECT_NE(h::color_of(value), c.colour) << "the colour follows at once";
  }
}
