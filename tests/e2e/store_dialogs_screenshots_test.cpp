// Screenshots of the checkout dialog and the product activation dialog in every state, in the
// main window under a real X server when one is available (xvfb-run), else offscreen, with the
// demo catalog's games and accounts; kept in test-artifacts/.
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Each test walks a table of dialog states, writes every row's values straight into the window's
// properties, and grabs the window under the row's name. The fixture builds a fresh logged-in
// window for each test, but the rows of one test share it, so a row has to set every property that
// an earlier row may have changed. The dialog is hidden while its values change, then shown and
// left to finish its animations before the grab.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

class StoreDialogScreens : public ::testing::Test {
 protected:
  // Creation can fail, so the window is held in an optional and filled only after the check. A
  // failed assertion here returns early, and the test body, which dereferences win, does not run.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
    win->set_logged_in(true);
    win->set_user_display_name("Alice");
    win->set_user_initial("A");
  }
  // The amount and its text are set separately and nothing here ties them together, so callers
  // must pass a matching pair such as 500 and "R$ 5,00".
  void wallet(int cents, const std::string& text) {
    win->set_wallet_balance_cents(cents);
    win->set_wallet_text(text);
  }
  std::optional<ui::MainWindow> win;
};

}  // namespace

TEST_F(StoreDialogScreens, Checkout) {
  struct Case {
    const char* name;
    std::string id, title, tagline, price;
    int cents, balance;
    bool busy, done;
    std::string message;
  } cases[] = {
      {"checkout_loading", "tides-of-iron", "tides-of-iron", "", "", 0, 12550, false, false, ""},
      {"checkout_covered", "tides-of-iron", "Tides of Iron", "Estratégia naval em mares revoltos.",
       "R$ 79,90", 7990, 12550, false, false, ""},
      {"checkout_short", "tides-of-iron", "Tides of Iron", "Estratégia naval em mares revoltos.",
       "R$ 79,90", 7990, 500, false, false, ""},
      {"checkout_free", "pixel-harvest", "Pixel Harvest", "Uma fazenda em pixels.", "R$ 0,00", 0,
       500, false, false, ""},
      {"checkout_busy", "tides-of-iron", "Tides of Iron", "Estratégia naval em mares revoltos.",
       "R$ 79,90", 7990, 12550, true, false, ""},
      {"checkout_error", "tides-of-iron", "Tides of Iron", "Estratégia naval em mares revoltos.",
       "R$ 79,90", 7990, 12550, false, false, "Você já possui este jogo"},
      {"checkout_success", "tides-of-iron", "Tides of Iron", "Estratégia naval em mares revoltos.",
       "R$ 79,90", 7990, 4560, false, true, ""},
  };
  for (const auto& c : cases) {
    win->store().set_checkout_visible(false);
    win->store().set_checkout_game_id(c.id);
    win->store().set_checkout_title(c.title);
    win->store().set_checkout_tagline(c.tagline);
    win->store().set_checkout_price_text(c.price);
    win->store().set_checkout_price_cents(c.cents);
    // Only 12550 and 500 are matched by value; any other balance gets "R$ 45,60". That fits the
    // success row, where 12550 - 7990 leaves 4560, but a row with a new balance needs its own
    // branch.
    wallet(c.balance, c.balance == 12550 ? "R$ 125,50" : c.balance == 500 ? "R$ 5,00" : "R$ 45,60");
    win->store().set_checkout_busy(c.busy);
    win->store().set_checkout_done(c.done);
    win->store().set_checkout_message(c.message);
    win->store().set_checkout_visible(true);
    h::wait_for_animations();
    // A missing frame ends the whole test, so the rows after it produce no pictures.
    ASSERT_NE(h::find_item(win->window(), "checkout_dialog_frame"), nullptr) << c.name;
    h::grab(win->window(), c.name);
  }
}

TEST_F(StoreDialogScreens, ProductActivation) {
  struct Case {
    const char* name;
    std::string code;
    bool busy;
    std::string error, success, wallet;
  } cases[] = {
      {"activate_product_empty", "", false, "", "", "R$ 5,00"},
      {"activate_product_error", "ABCDE-FGHIJ", false,
       "Código inválido. O formato é XXXXX-XXXXX-XXXXX.", "", "R$ 5,00"},
      {"activate_product_busy", "TXDES-2345A-BCDEF", true, "", "", "R$ 5,00"},
      {"activate_product_game", "", false, "", "Tides of Iron foi adicionado à sua biblioteca.",
       "R$ 5,00"},
      {"activate_product_wallet", "", false, "", "R$ 25,00 adicionados à sua carteira.",
       "R$ 30,00"},
  };
  for (const auto& c : cases) {
    win->store().set_redeem_dialog_visible(false);
    win->store().set_redeem_code_text(c.code);
    win->store().set_redeem_busy(c.busy);
    win->store().set_redeem_error(c.error);
    win->store().set_redeem_success_text(c.success);
    // Only the wallet's text changes here; the balance in cents is not set by this test.
    win->set_wallet_text(c.wallet);
    win->store().set_redeem_dialog_visible(true);
    h::wait_for_animations();
    ASSERT_NE(h::find_item(win->window(), "activate_product_dialog_frame"), nullptr) << c.name;
    h::grab(win->window(), c.name);
  }
}
