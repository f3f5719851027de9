// The product activation dialog in the main window, loaded offscreen: the card on the modal
// frame, the states (ready, busy, error, success) with the button's label and colour and the
// result notices, the two-way code field, the backdrop and close rules, the support link, no
// key handling, and accessibility.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/theme_colors.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Opens the product activation dialog in a new main window for each test and checks it from both
// sides: state set through store() must show in the items, and user input must come back as state
// or callbacks. The fixture writes the close, redeem and support callbacks into one list of
// strings, so a test compares what was raised and in which order. After a state change h::polish()
// runs before items are read, and colours that fade are polled.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class ActivateProductDialogUi : public ::testing::Test {
 protected:
  // A failed ASSERT skips the test body, so the tests can use win unchecked. The handlers record
  // and change nothing: a close request leaves the dialog open, and a redeem sets neither busy nor
  // a result.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
    win->store().on_close_redeem_dialog([this] { events.push_back("close"); });
    win->store().on_redeem_code(
        [this](const std::string& code) { events.push_back("redeem " + code); });
    win->on_open_support([this] { events.push_back("support"); });
    win->set_wallet_text("R$ 5,00");
    win->store().set_redeem_dialog_visible(true);
    h::polish();
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // A notice counts as present when its loader holds an item, not when it is visible. A loader
  // that cannot be found counts as absent.
  bool present(const char* loader) {
    auto* l = item(loader);
    return l && l->property("item").value<QQuickItem*>() != nullptr;
  }
  // The text input inside the code field; focus and text go to it, not to the field around it.
  QQuickItem* input() { return item("redeem_code_field")->property("input").value<QQuickItem*>(); }
  std::optional<ui::MainWindow> win;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(ActivateProductDialogUi, TheCardSitsOnTheModalFrame) {
  const QRectF clip = h::scene_rect(item("page_clip"));
  const QRectF backdrop = h::scene_rect(item("activate_product_dialog_frame"));
  EXPECT_DOUBLE_EQ(backdrop.top(), clip.top() + 38);
  EXPECT_DOUBLE_EQ(backdrop.bottom(), clip.bottom());
  const QRectF card = h::scene_rect(item("modal_card"));
  EXPECT_DOUBLE_EQ(card.width(), 460);
  EXPECT_NEAR(card.center().x(), backdrop.center().x(), 0.5);
  const double available = clip.height() - 38 - 48;
  // The card fits its content plus 24 px above and below, up to the space available. With 614 px
  // available, a 300 px stack gives a 348 px card, while a 600 px stack is held at 614 instead of
  // 648.
  EXPECT_NEAR(card.height(), std::min(available, item("redeem_stack")->implicitHeight() + 48), 0.5);
  EXPECT_NEAR(card.top() - backdrop.top(), 24 + std::max(0.0, available - card.height()) / 2, 0.5);
  // Stack order and spacing: the button 14 px below the code field while no notice shows.
  EXPECT_NEAR(h::scene_rect(item("redeem_button")).top(),
              h::scene_rect(item("redeem_code_field")).bottom() + 14, 0.5);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("redeem_code_field")).height(), 36);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("redeem_button")).height(), 38);
}

// The rows run on one window, so each sets busy, error and success anew to clear what the row
// before left. Error and success are independent: the "both" row shows the two notices, the error
// above the success.
TEST_F(ActivateProductDialogUi, StatesShowTheButtonAndTheNotices) {
  struct Case {
    const char* name;
    bool busy;
    std::string error, success;
    std::string label;
    QColor fill;
    bool error_row, success_row;
  } cases[] = {
      {"ready", false, "", "", "RESGATAR", QColor(colors::kBlueSelection), false, false},
      {"busy", true, "", "", "RESGATANDO...", QColor(colors::kPressed), false, false},
      {"error", false, "Código inválido. O formato é XXXXX-XXXXX-XXXXX.", "", "RESGATAR",
       QColor(colors::kBlueSelection), true, false},
      {"success", false, "", "Tides of Iron foi adicionado à sua biblioteca.", "RESGATAR",
       QColor(colors::kBlueSelection), false, true},
      {"both", false, "e", "s", "RESGATAR", QColor(colors::kBlueSelection), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win->store().set_redeem_busy(c.busy);
    win->store().set_redeem_error(c.error);
    win->store().set_redeem_success_text(c.success);
    h::polish();
    EXPECT_EQ(h::text_of(item("redeem_button_label")).toStdString(), c.label);
    // The label is read at once, but the fill may still be fading from the previous row's colour.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(item("redeem_button")) == c.fill; }));
    EXPECT_EQ(present("redeem_error_notice"), c.error_row);
    EXPECT_EQ(present("redeem_success_notice"), c.success_row);
    // Running position of the next item down the stack; each notice shown moves it on by its
    // height and a 14 px gap. With the field ending at 200, a 34 px error notice spans 214 to 248
    // and the next item starts at 262.
    double below_field = h::scene_rect(item("redeem_code_field")).bottom() + 14;
    if (c.error_row) {
      // Both notices name their text redeem_notice_text, so the search starts from the notice
      // itself.
      auto* notice = h::find_item(item("redeem_error_notice"), "redeem_notice_text");
      EXPECT_EQ(h::text_of(notice).toStdString(), c.error);
      EXPECT_EQ(h::color_of(notice), QColor(colors::kRedLight));
      EXPECT_EQ(notice->property("font").value<QFont>().pixelSize(), 11);
      EXPECT_NEAR(h::scene_rect(item("redeem_error_notice")).top(), below_field, 0.5);
      below_field = h::scene_rect(item("redeem_error_notice")).bottom() + 14;
    }
    if (c.success_row) {
      auto* notice = h::find_item(item("redeem_success_notice"), "redeem_notice_text");
      EXPECT_EQ(h::text_of(notice).toStdString(), c.success);
      EXPECT_EQ(h::color_of(notice), QColor(colors::kGreen));
      EXPECT_EQ(notice->property("font").value<QFont>().pixelSize(), 12);
      below_field = h::scene_rect(item("redeem_success_notice")).bottom() + 14;
    }
    EXPECT_NEAR(h::scene_rect(item("redeem_button")).top(), below_field, 0.5);
  }
}

TEST_F(ActivateProductDialogUi, ALongErrorWrapsAndTheNoticeGrows) {
  win->store().set_redeem_error("Erro curto");
  h::polish();
  // Height with a short error, the baseline for the long one below. Comparing the two avoids
  // fixing a height that depends on the font.
  const double one_line = h::scene_rect(item("redeem_error_notice")).height();
  EXPECT_GE(one_line, 34);
  win->store().set_redeem_error(
      QString("Este código já foi utilizado por outra conta ").repeated(4).toStdString());
  h::polish();
  EXPECT_GT(h::scene_rect(item("redeem_error_notice")).height(), one_line + 5);
  auto* icon = h::find_item(item("redeem_error_notice"), "redeem_notice_icon");
  // The icon stays 10 px below the notice's top when the text wraps, instead of moving to the
  // middle of the taller notice.
  EXPECT_NEAR(h::scene_rect(icon).top(), h::scene_rect(item("redeem_error_notice")).top() + 10,
              0.5);
}

TEST_F(ActivateProductDialogUi, TheCodeFieldIsTwoWayAndTheButtonSendsItAsTyped) {
  input()->setProperty("text", " abcde fghjk-mnpqr ");
  h::polish();
  EXPECT_EQ(win->store().state().redeem_code_text(), " abcde fghjk-mnpqr ");
  h::click(item("redeem_button"));
  // Two spaces after "redeem": one from the recorder, one typed. Nothing is trimmed, put in
  // capitals or regrouped on the way out.
  EXPECT_EQ(events, (std::vector<std::string>{"redeem  abcde fghjk-mnpqr "}));
  // The other direction: a value written by code replaces the typed text in the field.
  win->store().set_redeem_code_text("ABCDE-FGHJK-MNPQR");
  h::polish();
  EXPECT_EQ(input()->property("text").toString(), "ABCDE-FGHJK-MNPQR");
  // Typing again after the handler's write still reaches the window.
  input()->setProperty("text", "X");
  h::polish();
  EXPECT_EQ(win->store().state().redeem_code_text(), "X");
  win->store().set_redeem_code_text("");
  h::polish();
  EXPECT_EQ(input()->property("text").toString(), "");
}

// While a code is being redeemed, a stray click on the backdrop must not raise a close, yet the
// close button still does. Once busy ends, the backdrop works again.
TEST_F(ActivateProductDialogUi, BusyIgnoresTheButtonAndTheBackdropButNotClose) {
  win->store().set_redeem_busy(true);
  h::polish();
  h::click(item("redeem_button"));
  h::click(item("modal_backdrop_area"), {5, 5});
  EXPECT_TRUE(events.empty());
  h::click(item("redeem_close"));
  EXPECT_EQ(events, (std::vector<std::string>{"close"}));
  win->store().set_redeem_busy(false);
  h::polish();
  // Drops the close recorded while busy, so that the list below holds just the clicks made after
  // it.
  events.clear();
  h::click(item("modal_card_area"), {5, 5});
  EXPECT_TRUE(events.empty()) << "the card swallows its clicks";
  h::click(item("modal_backdrop_area"), {5, 5});
  h::click(item("redeem_support_link"));
  EXPECT_EQ(events, (std::vector<std::string>{"close", "support"}));
}

// The field has focus and holds a code, so Enter would have something to send; it still raises no
// redeem, and Escape raises no close.
TEST_F(ActivateProductDialogUi, EnterAndEscapeDoNothing) {
  input()->forceActiveFocus();
  input()->setProperty("text", "GFTCD-R25A2-REAYS");
  QTest::keyClick(win->window(), Qt::Key_Return);
  QTest::keyClick(win->window(), Qt::Key_Escape);
  h::polish();
  EXPECT_TRUE(events.empty());
}

TEST_F(ActivateProductDialogUi, TextsCarryTheirLabels) {
  // The notice exists just while there is an error, so one is set for the checks on its text and
  // icon at the end.
  win->store().set_redeem_error("Falhou");
  h::polish();
  // The wallet line's amount is the text given in SetUp, put after a fixed prefix.
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"redeem_title", "ATIVAR UM PRODUTO"},
      {"redeem_button_label", "RESGATAR"},
      {"redeem_wallet_line", "Saldo da carteira: R$ 5,00"},
      {"redeem_support_link", "Problemas com um código?"},
  };
  for (const auto& c : cases) {
    auto* it = item(c.name);
    ASSERT_NE(it, nullptr) << c.name;
    EXPECT_EQ(h::accessible_role(it), QAccessible::StaticText) << c.name;
    EXPECT_EQ(h::accessible_text(it), QString::fromUtf8(c.label)) << c.name;
  }
  auto* notice = h::find_item(item("redeem_error_notice"), "redeem_notice_text");
  EXPECT_EQ(h::accessible_text(notice), "Falhou");
  EXPECT_EQ(h::accessible_role(h::find_item(item("redeem_error_notice"), "redeem_notice_icon")),
            QAccessible::Graphic);
}
