// The notice popup loaded offscreen: window attributes, texts, accent colours by kind, the
// conditional detail line and button row, the countdown bar, and the three buttons' callbacks.
#include "ui/windows/toast_window.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/user_attention.h"
#include "support/ui/harness.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class Toast : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::ToastWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {2, 60});
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QRectF rect(const char* name) {
    auto* i = item(name);
    return i ? h::scene_rect(i) : QRectF();
  }
  std::optional<ui::ToastWindow> win;
};

TEST_F(Toast, IsAFramelessStayOnTopToolWindowThatTakesNoFocus) {
  const auto flags = win->window()->flags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(win->window()->title(), QStringLiteral("Notificação - HalvoLauncher"));
  EXPECT_EQ(win->window()->width(), 324);
  EXPECT_EQ(win->window()->height(), 134);
  // Not resizable: the size limits are the size.
  EXPECT_EQ(win->window()->minimumSize(), win->window()->maximumSize());
}

TEST_F(Toast, DefaultsShowAnInvitationInBlue) {
  EXPECT_EQ(h::text_of(item("toast_title")), QStringLiteral("NOTIFICAÇÃO"));
  EXPECT_EQ(h::text_of(item("toast_icon")), QStringLiteral("H"));
  EXPECT_EQ(h::text_of(item("toast_accept_label")), QStringLiteral("ACEITAR"));
  EXPECT_EQ(h::text_of(item("toast_decline_label")), QStringLiteral("RECUSAR"));
  EXPECT_EQ(h::color_of(item("toast_card"), "border.color"), QColor(colors::kBlue));
  EXPECT_EQ(h::color_of(item("toast_badge")), QColor(colors::kBlueDark));
  EXPECT_EQ(h::color_of(item("toast_title")), QColor(colors::kBlueLight));
}

// An invitation is blue, a failure red (never the green of a success), every other kind green.
TEST_F(Toast, TheAccentFollowsTheKindAndAFailureIsRed) {
  using K = ui::NoticeKind;
  struct Style {
    QRgb accent, badge, title;
  };
  const Style blue{colors::kBlue, colors::kBlueDark, colors::kBlueLight};
  const Style green{colors::kGreen, colors::kGreenDark, colors::kGreen};
  const Style red{colors::kRed, colors::kRedDark, colors::kRedLight};
  struct Case {
    int kind;  // a NoticeKind, or a number that names none
    Style style;
  } cases[] = {{int(K::Invite), blue},      {int(K::Info), green},
               {int(K::Success), green},    {int(K::Warning), green},
               {int(K::Error), red},        {int(K::System), green},
               {int(K::Friend), green},     {int(K::Chat), green},
               {int(K::Invite) + 1, green}, {-1, green}};
  for (const auto& c : cases) {
    win->set_kind(c.kind);
    EXPECT_EQ(h::color_of(item("toast_card"), "border.color"), QColor(c.style.accent)) << c.kind;
    EXPECT_EQ(h::color_of(item("toast_badge")), QColor(c.style.badge)) << c.kind;
    EXPECT_EQ(h::color_of(item("toast_title")), QColor(c.style.title)) << c.kind;
  }
  // The failure of an opening, as the launcher shows it: red frame, badge and countdown bar.
  win->set_kind(K::Error);
  win->set_title("NÃO FOI POSSÍVEL ABRIR");
  win->set_icon("!");
  win->set_countdown(1.0f);
  h::polish(win->window());
  const QImage shot = h::grab(win->window());
  ASSERT_FALSE(shot.isNull());
  // The frame's left edge, halfway down: red, not green.
  const QColor edge = shot.pixelColor(0, shot.height() / 2);
  EXPECT_GT(edge.red(), edge.green() + 60) << edge.name().toStdString();
}

TEST_F(Toast, TextsArePlainAndLaidOutInTheColumn) {
  win->set_kind(ui::NoticeKind::Info);
  win->set_title("<b>Olá</b>");
  win->set_message("Mensagem <i>de</i> teste");
  win->set_icon("🎮");
  win->set_detail("");
  win->set_has_actions(false);
  h::polish();
  EXPECT_EQ(item("toast_title")->property("textFormat").toInt(), int(Qt::PlainText));
  EXPECT_EQ(h::text_of(item("toast_title")), QStringLiteral("<b>Olá</b>"));
  EXPECT_EQ(h::text_of(item("toast_message")), QStringLiteral("Mensagem <i>de</i> teste"));
  EXPECT_EQ(h::accessible_text(item("toast_message")), QStringLiteral("Mensagem <i>de</i> teste"));

  const QRectF header = rect("toast_header"), message = rect("toast_message");
  EXPECT_DOUBLE_EQ(header.x(), 12);
  EXPECT_DOUBLE_EQ(header.y(), 12);
  EXPECT_DOUBLE_EQ(header.width(), 300);
  EXPECT_DOUBLE_EQ(header.height(), 24);
  EXPECT_DOUBLE_EQ(message.y(), header.bottom() + 8);
  EXPECT_DOUBLE_EQ(message.width(), 300);
  // Badge at the left, title 8 to its right, close button at the right edge.
  EXPECT_EQ(rect("toast_badge"), QRectF(12, 12, 24, 24));
  EXPECT_DOUBLE_EQ(rect("toast_title").x(), 12 + 24 + 8);
  EXPECT_EQ(rect("toast_close"), QRectF(12 + 300 - 20, 12, 20, 20));
  EXPECT_EQ(rect("toast_close_icon"), QRectF(12 + 300 - 20 + 5, 17, 10, 10));
  // The glyph is centred on the badge.
  const QRectF glyph = rect("toast_icon");
  EXPECT_NEAR(glyph.center().x(), 24, 0.51);
  EXPECT_NEAR(glyph.center().y(), 24, 0.51);
  // Neither the detail line nor the button row exists.
  EXPECT_EQ(item("toast_detail"), nullptr);
  EXPECT_EQ(item("toast_actions"), nullptr);
}

TEST_F(Toast, DetailAndButtonsAppearBelowTheMessageAndTheButtonsSitAtTheRightEdge) {
  win->set_message("Convite");
  win->set_detail(" ");  // one blank is a detail
  win->set_has_actions(true);
  h::polish();
  ASSERT_NE(item("toast_detail"), nullptr);
  ASSERT_NE(item("toast_actions"), nullptr);
  const QRectF message = rect("toast_message"), detail = rect("toast_detail");
  EXPECT_DOUBLE_EQ(detail.y(), message.bottom() + 8);
  const QRectF decline = rect("toast_decline"), accept = rect("toast_accept");
  EXPECT_EQ(accept.size(), QSizeF(85, 26));
  EXPECT_EQ(decline.size(), QSizeF(75, 26));
  EXPECT_DOUBLE_EQ(accept.right(), 312);
  EXPECT_DOUBLE_EQ(decline.right() + 8, accept.x());
  EXPECT_DOUBLE_EQ(decline.y(), detail.bottom() + 8);
  EXPECT_EQ(h::color_of(item("toast_accept")), QColor(colors::kGreenDark));
  EXPECT_EQ(h::color_of(item("toast_decline")), QColor(colors::kLine));

  win->set_detail("");
  h::polish();
  EXPECT_EQ(item("toast_detail"), nullptr);
  EXPECT_DOUBLE_EQ(rect("toast_decline").y(), rect("toast_message").bottom() + 8);
}

TEST_F(Toast, ALongMessageWrapsAndMakesTheWindowTaller) {
  win->set_detail("Detalhe que também ocupa espaço");
  win->set_has_actions(true);
  std::string longer;
  for (int i = 0; i < 30; ++i) longer += "palavra ";
  win->set_message(longer);
  h::polish();
  EXPECT_LE(rect("toast_message").width(), 300);
  EXPECT_GT(rect("toast_message").height(), 40);
  EXPECT_GT(win->window()->height(), 134);
  // Everything fits above the 3 px track on the bottom edge.
  EXPECT_LE(rect("toast_actions").bottom(), win->window()->height() - 3);
  EXPECT_DOUBLE_EQ(rect("toast_track").bottom(), win->window()->height());
}

// Each toast sits 16 px from the right and bottom edges of the screen's available area, also
// when it is placed right after its new texts are set, before the card's height has settled
// (as a notice does): taller and shorter than the toast before it, shown or hidden before.
TEST_F(Toast, APlacedToastKeepsItsMarginsWhenItsHeightChanges) {
  QScreen* screen = win->window()->screen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  std::string longer;
  for (int i = 0; i < 30; ++i) longer += "palavra ";
  const struct Case {
    const char* what;
    std::string message;
    const char* detail;
    bool actions;
    bool hide_first;
  } cases[] = {
      {"short", "Oi", "", false, false},
      {"taller while shown", longer, "Detalhe que também ocupa espaço", true, false},
      {"shorter while shown", "Oi", "", false, false},
      {"one line more", "Oi", "Detalhe", false, false},
      {"taller after hiding", longer, "Detalhe", true, true},
      {"shorter after hiding", "Oi", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hide_first) {
      win->hide();
      ASSERT_TRUE(h::wait_until([&] { return !win->window()->isVisible(); }));
    }
    win->set_message(c.message);
    win->set_detail(c.detail);
    win->set_has_actions(c.actions);
    halvolauncher::platform::qt::show_popup_without_focus(*win->window());
    h::polish(win->window());
    h::wait_for_frame(win->window());
    const QRect g = win->window()->geometry();
    EXPECT_EQ(g.height(), std::max(134.0, item("toast_card")->implicitHeight()));
    EXPECT_EQ(g.right() + 1, area.x() + area.width() - 16);
    EXPECT_EQ(g.bottom() + 1, area.y() + area.height() - 16);
  }
}

TEST_F(Toast, CountdownBarIsItsShareOfTheCardWidth) {
  for (float c : {1.0f, 0.5f, 0.0f}) {
    win->set_countdown(c);
    EXPECT_DOUBLE_EQ(rect("toast_bar").width(), 324 * c) << c;
  }
  EXPECT_EQ(rect("toast_track"), QRectF(0, 131, 324, 3));
}

TEST_F(Toast, ButtonsRaiseTheirOwnCallbacks) {
  int accepts = 0, declines = 0, closes = 0;
  win->on_accept([&] { ++accepts; });
  win->on_decline([&] { ++declines; });
  win->on_close([&] { ++closes; });
  win->set_has_actions(true);
  h::polish();
  h::click(item("toast_accept"));
  h::click(item("toast_decline"));
  h::click(item("toast_close"));
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(declines, 1);
  EXPECT_EQ(closes, 1);
}

TEST_F(Toast, HoverChangesTheCloseButtonAndItsCross) {
  auto* close = item("toast_close");
  h::hover(close);
  ASSERT_TRUE(h::wait_until([&] { return h::color_of(close) == QColor(colors::kPressed); }));
  EXPECT_EQ(h::color_of(item("toast_close_icon")), QColor(colors::kWhite));
  h::hover_away(win->window(), {2, 60});
  EXPECT_EQ(h::color_of(item("toast_close_icon")), QColor(colors::kIdle));
}

// Texts of the longest kept lengths without a space (a name, a message, a detail from outside):
// the title stays on its line before the close button, the message and the detail break
// anywhere inside the card's column, and everything fits above the track.
TEST_F(Toast, LongRunsWithoutSpacesStayInsideTheCard) {
  h::QmlWarnings warnings;
  win->set_title(std::string(200, 'T'));
  win->set_message(std::string(400, 'm'));
  win->set_detail(std::string(400, 'd'));
  win->set_has_actions(true);
  h::polish();
  const QRectF column(12, 12, 300, win->window()->height() - 24);
  const QRectF title = rect("toast_title");
  EXPECT_LE(title.right(), rect("toast_close").x());
  EXPECT_EQ(rect("toast_close"), QRectF(12 + 300 - 20, 12, 20, 20));
  EXPECT_LE(item("toast_title")->property("contentWidth").toReal(), title.width() + 0.5);
  for (const char* name : {"toast_message", "toast_detail"}) {
    SCOPED_TRACE(name);
    auto* text = item(name);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->property("lineCount").toInt(), 3);
    EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5);
    EXPECT_LE(rect(name).right(), column.right());
  }
  EXPECT_LE(rect("toast_actions").bottom(), win->window()->height() - 3);
  EXPECT_EQ(warnings.text(), "");
}

}  // namespace
