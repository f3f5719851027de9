// The checkout dialog in the main window, loaded offscreen: the modal frame (card width, height
// rule, backdrop and close rules), the summary's price colours and tagline, every state of the
// confirmation (loading, free, covered, short of balance, busy, error) with its sentence, label,
// colour, check icon and action, the success block's order of callbacks, and accessibility.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// The expected sentences are compared byte for byte with the dialog's text as UTF-8, accents
// included, so a change of wording in the dialog must be repeated here.
const char* kFreeSentence =
    "Este título custa R$ 0,00. Ao confirmar, ele será ativado permanentemente na sua conta Halvo "
    "Studios.";
const char* kCoveredSentence =
    "O valor será debitado do saldo da sua carteira e o jogo ficará imediatamente disponível para "
    "download.";
const char* kShortSentence =
    "Saldo insuficiente: pague a diferença com Pix ou cartão no site e o jogo entra na sua "
    "biblioteca.";

// Each test gets its own window and its own event list. The callbacks turn every request from the
// dialog into a string in events, so a test can check which requests were raised, with which game
// id and in what order.
class CheckoutDialogUi : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is created here, not in the fixture's constructor, so a failed create can end the
    // test with its error chain. A fatal assertion in SetUp keeps the test body from running on an
    // empty optional.
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
    // Besides recording the request, this callback clears the visible flag. After a close the
    // dialog is therefore gone, and a test must call open again before its next click.
    win->store().on_close_checkout([this] {
      events.push_back("close");
      win->store().set_checkout_visible(false);
    });
    win->store().on_acquire_game(
        [this](const std::string& id) { events.push_back("acquire " + id); });
    win->store().on_add_wallet_funds(
        [this](const std::string& id) { events.push_back("pay " + id); });
    win->library().on_select_game(
        [this](const std::string& id) { events.push_back("select " + id); });
    // The page is recorded as its enum number, so reordering ui::Page changes the expected
    // strings.
    win->on_navigate([this](ui::Page page) {
      events.push_back("navigate " + std::to_string(static_cast<int>(page)));
    });
    // The default is a paid game the wallet covers: 4990 cents against 12550. Tests that don't
    // call open themselves rely on these values.
    open("nebula-drift", "Nebula Drift", "Uma corrida entre estrelas.", "R$ 49,90", 4990, 12550);
  }
  // Hides the dialog, sets every input, then shows it again, so each case starts from a fresh
  // opening. Busy, done and message are reset because a previous case may have left them set. The
  // wallet text stays "R$ 125,50" whatever the balance, and events is not cleared; callers do
  // that.
  void open(const std::string& id, const std::string& title, const std::string& tagline,
            const std::string& price, int cents, int balance) {
    win->store().set_checkout_visible(false);
    win->store().set_checkout_game_id(id);
    win->store().set_checkout_title(title);
    win->store().set_checkout_tagline(tagline);
    win->store().set_checkout_price_text(price);
    win->store().set_checkout_price_cents(cents);
    win->set_wallet_balance_cents(balance);
    win->set_wallet_text("R$ 125,50");
    win->store().set_checkout_busy(false);
    win->store().set_checkout_done(false);
    win->store().set_checkout_message("");
    win->store().set_checkout_visible(true);
    h::polish();
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Tells whether a Loader currently holds an item. The Loader itself can exist while its item is
  // null; a name that is not found also gives false.
  bool present(const char* loader) {
    auto* l = item(loader);
    return l && l->property("item").value<QQuickItem*>() != nullptr;
  }
  std::optional<ui::MainWindow> win;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(CheckoutDialogUi, TheCardSitsOnTheModalFrame) {
  const QRectF clip = h::scene_rect(item("page_clip"));
  const QRectF backdrop = h::scene_rect(item("checkout_dialog_frame"));
  // The backdrop starts 38 px below the top of the page area and covers the rest down to its
  // bottom edge.
  EXPECT_DOUBLE_EQ(backdrop.top(), clip.top() + 38);
  EXPECT_DOUBLE_EQ(backdrop.bottom(), clip.bottom());
  EXPECT_DOUBLE_EQ(backdrop.width(), clip.width());
  const QRectF card = h::scene_rect(item("modal_card"));
  EXPECT_DOUBLE_EQ(card.width(), 480);
  EXPECT_NEAR(card.center().x(), backdrop.center().x(), 0.5);
  // Room for the card: the page height less the 38 px strip and a 24 px margin above and below. A
  // page of 800 leaves 714.
  const double available = clip.height() - 38 - 48;
  const double wanted = item("checkout_stack")->implicitHeight() + 48;
  EXPECT_NEAR(card.height(), std::min(available, wanted), 0.5);
  // The card is centred in the room left. With 714 available and a card of 600 it starts 24 + 57 =
  // 81 px below the backdrop's top; a card that fills the room starts at 24.
  EXPECT_NEAR(card.top() - backdrop.top(), 24 + std::max(0.0, available - card.height()) / 2, 0.5);
  EXPECT_EQ(h::color_of(item("checkout_dialog_frame")).rgba(), qRgba(14, 14, 14, 240));
  EXPECT_DOUBLE_EQ(item("checkout_close")->property("radius").toDouble(), 6);

  // A short window: never taller than the space left, never below the content's minimum.
  win->window()->resize(1040, 420);
  h::wait_for_size(win->window(), QSize(1040, 420));
  const double short_available = h::scene_rect(item("page_clip")).height() - 38 - 48;
  const double minimum = item("checkout_stack")->property("implicitHeight").toDouble();
  // The larger of the two heights sets the limit, plus 48 for the space around the stack and half
  // a pixel for rounding. With 264 available and a minimum of 520, the limit is 568.5.
  EXPECT_LE(h::scene_rect(item("modal_card")).height(), std::max(short_available, minimum) + 48.5);
}

TEST_F(CheckoutDialogUi, BackdropAndCloseFollowTheBusyRule) {
  // The card is clicked before the backdrop because the backdrop click closes the dialog.
  h::click(item("modal_card_area"), {5, 5});
  EXPECT_TRUE(events.empty()) << "the card swallows its clicks";
  h::click(item("modal_backdrop_area"), {5, 5});
  EXPECT_EQ(events, (std::vector<std::string>{"close"}));

  events.clear();
  open("g", "G", "", "R$ 1,00", 100, 500);
  win->store().set_checkout_busy(true);
  h::polish();
  h::click(item("modal_backdrop_area"), {5, 5});
  EXPECT_TRUE(events.empty()) << "a running acquisition ignores the backdrop";
  // Unlike the backdrop, the close button still works while busy.
  h::click(item("checkout_close"));
  EXPECT_EQ(events, (std::vector<std::string>{"close"}));
  EXPECT_FALSE(present("checkout_dialog"));
}

TEST_F(CheckoutDialogUi, SummaryShowsTheGameAndColoursThePrice) {
  // Only a price of exactly zero is green. The negative case pins this down: -5 must be blue like
  // any paid price, so a "less than or equal" test in the dialog would fail here.
  struct Case {
    int cents;
    std::string tagline;
    QColor fill, border, text;
  } cases[] = {
      {0, "", QColor::fromRgba(qRgba(0x22, 0xc5, 0x5e, 33)), QColor(colors::kGreen),
       QColor(colors::kGreen)},
      {4990, "Uma linha", QColor::fromRgba(qRgba(0x3b, 0x82, 0xf6, 33)), QColor(colors::kBlue),
       QColor(colors::kBlueLight)},
      {-5, "", QColor::fromRgba(qRgba(0x3b, 0x82, 0xf6, 33)), QColor(colors::kBlue),
       QColor(colors::kBlueLight)},
  };
  for (const auto& c : cases) {
    open("g", "<b>Jogo</b>", c.tagline, "R$ x", c.cents, 0);
    // Items are looked up again in every pass, since reopening the dialog can replace them and
    // leave old pointers dangling.
    auto* badge = item("checkout_price_badge");
    EXPECT_EQ(h::color_of(badge).rgba(), c.fill.rgba()) << c.cents;
    EXPECT_EQ(h::color_of(badge, "border.color"), c.border) << c.cents;
    EXPECT_EQ(h::color_of(item("checkout_price_text")), c.text) << c.cents;
    // The markup in the title must appear literally, so a game's name can't style the dialog.
    EXPECT_EQ(h::text_of(item("checkout_game_title")), "<b>Jogo</b>");
    EXPECT_EQ(item("checkout_game_title")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(present("checkout_tagline"), !c.tagline.empty());
    EXPECT_EQ(h::text_of(item("checkout_wallet_amount")), "R$ 125,50");
  }
  // The tagline's slot goes with it: the divider follows the title row after 8 px.
  const QRectF row = h::scene_rect(item("checkout_title_row"));
  // This relies on the last case having an empty tagline, as the dialog still shows that case
  // after the loop.
  EXPECT_NEAR(h::scene_rect(item("checkout_summary_divider")).top(), row.bottom() + 8, 0.5);
}

TEST_F(CheckoutDialogUi, TheConfirmationFollowsPriceBalanceAndBusy) {
  // The rows cover both sides of each boundary. A balance equal to the price is covered; 4989
  // against 4990 is one cent short. "loading" and "free" both have zero cents, and only the empty
  // price text tells them apart. Busy replaces the label and blocks the action, while the sentence
  // still follows the balance.
  struct Case {
    const char* name;
    std::string price;
    int cents;
    int balance;
    bool busy;
    std::string sentence;
    std::string label;
    QColor colour;
    bool check;
    std::string action;  // raised by CONFIRMAR; empty: nothing
  } cases[] = {
      {"loading", "", 0, 100, false, "", "CONFIRMAR ()", QColor(colors::kGreen), true, ""},
      {"free", "R$ 0,00", 0, 0, false, kFreeSentence, "CONFIRMAR (R$ 0,00)", QColor(colors::kGreen),
       true, "acquire g1"},
      {"covered", "R$ 49,90", 4990, 12550, false, kCoveredSentence, "CONFIRMAR (R$ 49,90)",
       QColor(colors::kGreen), true, "acquire g1"},
      {"equal", "R$ 49,90", 4990, 4990, false, kCoveredSentence, "CONFIRMAR (R$ 49,90)",
       QColor(colors::kGreen), true, "acquire g1"},
      {"short", "R$ 49,90", 4990, 4989, false, kShortSentence, "PAGAR COM PIX OU CARTÃO",
       QColor(colors::kBlueSelection), false, "pay g1"},
      {"busy", "R$ 49,90", 4990, 12550, true, kCoveredSentence, "PROCESSANDO...",
       QColor(colors::kGreenDark), false, ""},
      {"busy short", "R$ 49,90", 4990, 0, true, kShortSentence, "PROCESSANDO...",
       QColor(colors::kBlueSelection), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open("g1", "Jogo", "", c.price, c.cents, c.balance);
    win->store().set_checkout_busy(c.busy);
    h::polish();
    EXPECT_EQ(h::text_of(item("checkout_sentence")).toStdString(), c.sentence);
    EXPECT_EQ(h::text_of(item("checkout_confirm_label")).toStdString(), c.label);
    // The colour is polled, so it may take a moment to settle after the state changes.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(item("checkout_confirm")) == c.colour; }))
        << h::color_of(item("checkout_confirm")).name().toStdString();
    EXPECT_EQ(item("confirm_check_icon")->isVisible(), c.check);
    events.clear();
    h::click(item("checkout_confirm"));
    // Cancel is clicked after confirm in the same dialog, so confirm must leave it open. "short"
    // gives "pay g1" then "close", "loading" only "close", and the busy rows nothing, as cancel is
    // blocked too.
    h::click(item("checkout_cancel"));
    std::vector<std::string> expected;
    if (!c.action.empty()) expected.push_back(c.action);
    if (!c.busy) expected.push_back("close");
    EXPECT_EQ(events, expected);
  }
}

TEST_F(CheckoutDialogUi, AnErrorShowsAboveTheSentence) {
  // Positions within the card (the card is centred, so it moves as it grows).
  auto offset = [&] {
    // Measured from the card's top, so recentring doesn't count as movement of the sentence.
    return h::scene_rect(item("checkout_sentence")).top() - h::scene_rect(item("modal_card")).top();
  };
  const double before = offset();
  win->store().set_checkout_message("Saldo insuficiente na carteira");
  h::polish();
  ASSERT_TRUE(present("checkout_error_notice"));
  EXPECT_EQ(h::text_of(item("checkout_error_text")), "Saldo insuficiente na carteira");
  EXPECT_EQ(h::color_of(item("checkout_error_text")), QColor(colors::kRedLight));
  // The notice pushes the sentence down by 42 px, and clearing the message must give all of that
  // back.
  EXPECT_NEAR(offset(), before + 42, 0.5);
  win->store().set_checkout_message("");
  h::polish();
  EXPECT_FALSE(present("checkout_error_notice"));
  EXPECT_NEAR(offset(), before, 0.5);
}

TEST_F(CheckoutDialogUi, SuccessLeadsToTheLibraryInOrder) {
  open("pixel-harvest", "Pixel Harvest", "", "R$ 0,00", 0, 0);
  win->store().set_checkout_done(true);
  h::polish();
  EXPECT_FALSE(present("checkout_confirmation"));
  ASSERT_TRUE(present("checkout_success"));
  EXPECT_EQ(h::text_of(item("checkout_success_text")),
            "Jogo adquirido com sucesso! Já está na sua biblioteca.");
  h::click(item("checkout_open_library"));
  // Close comes first and already hides the dialog through the fixture's callback, yet the other
  // two requests must still arrive with the right id. The game is selected before the page
  // changes.
  EXPECT_EQ(events, (std::vector<std::string>{"close", "select pixel-harvest", "navigate 1"}));
}

TEST_F(CheckoutDialogUi, TextsCarryTheirLabels) {
  // The expected labels are the values SetUp passed to open, plus the dialog's fixed texts. Each
  // item must be exposed to assistive tools as static text with exactly what it displays.
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"checkout_title", "CHECKOUT • HALVO STORE"},
      {"checkout_game_title", "Nebula Drift"},
      {"checkout_price_text", "R$ 49,90"},
      {"checkout_tagline_text", "Uma corrida entre estrelas."},
      {"checkout_wallet_label", "Seu saldo na Carteira Halvo:"},
      {"checkout_wallet_amount", "R$ 125,50"},
  };
  for (const auto& c : cases) {
    auto* it = item(c.name);
    ASSERT_NE(it, nullptr) << c.name;
    EXPECT_EQ(h::accessible_role(it), QAccessible::StaticText) << c.name;
    EXPECT_EQ(h::accessible_text(it), QString::fromUtf8(c.label)) << c.name;
  }
  EXPECT_EQ(h::accessible_text(item("checkout_cancel")), "CANCELAR");
}
