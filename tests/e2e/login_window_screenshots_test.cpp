// The login window and the main window's account dialog under a real X server when one is
// available (xvfb-run), else offscreen: screenshots of their pages and states in test-artifacts/.
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "handlers/auth/login_window.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/windows/account_area.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
using halvolauncher::handlers::auth::SavedAccountItem;

// Brings the login window and the account dialog into one state after another and takes a picture
// of each. The login fixture builds and shows a fresh window per test; a test then changes it
// through setters and calls shoot, which lets animations settle and fails on a null image. State
// stays set between pictures of the same test, so the order of the setters decides what a picture
// contains. The dialog test follows the same pattern on a main window, with its own shoot lambda.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

class LoginWindowScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::LoginWindow::create();
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test reaches an empty
    // win.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {470, 560});
  }
  void with_two_accounts() {
    auto model = std::make_shared<ui::RowModel<SavedAccountItem>>();
    // The second row leaves its second field empty, so the pictures also show an account without
    // that text.
    model->set_rows({{"A", "Alice Andrade", "alice@example.com", "u-1", "alice"},
                     {"B", "", "bruno@example.com", "u-2", "bruno"}});
    win->set_saved_accounts(model);
    win->set_has_saved_accounts(true);
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  void shoot(const std::string& name) {
    h::wait_for_animations();
    EXPECT_FALSE(h::grab(win->window(), name).isNull()) << name;
  }
  std::optional<ui::LoginWindow> win;
};

TEST_F(LoginWindowScreens, PickerStates) {
  with_two_accounts();
  shoot("login_window_picker");
  auto areas = h::find_items(item("account_picker"), QStringLiteral("saved_account_area"));
  // Has to be an ASSERT: areas[0] is read next and would be out of range on an empty list.
  ASSERT_EQ(areas.size(), 2);
  h::hover(areas[0], {60, 30});
  shoot("login_window_picker_row_hovered");
  // Without this the error picture would still carry the hovered look of the first row.
  h::hover_away(win->window(), {470, 560});
  win->set_error_message("Não foi possível validar sessão");
  shoot("login_window_picker_error");
}

TEST_F(LoginWindowScreens, CardStates) {
  win->set_show_login_form(true);
  win->set_form_tab(0);
  shoot("login_window_login_form");
  // The accounts arrive only after the first form picture, so that one shows the form with none
  // saved.
  with_two_accounts();
  win->set_error_message("Sessão expirada para esta conta. Faça login com sua senha.");
  shoot("login_window_login_form_back_link_error");
  // Clears the message first, else the busy picture would show the error too.
  win->set_error_message("");
  win->set_busy(true);
  shoot("login_window_login_busy");
  win->set_busy(false);
  win->set_form_tab(1);
  win->set_invite_code("HALVO-ALPHA-2024");
  shoot("login_window_signup_invite");
  win->set_error_message("Este código de convite já foi usado ou não existe.");
  shoot("login_window_signup_error");
}

TEST(AccountDialogScreens, ModesAndStates) {
  auto created = ui::MainWindow::create();
  ASSERT_TRUE(created.has_value()) << created.error().chain();
  // A reference into created, which therefore has to live until the end of the test.
  auto& w = *created;
  w.show();
  ASSERT_TRUE(h::show_and_expose(w.window()));
  h::hover_away(w.window(), {5, 5});
  auto shoot = [&](const std::string& name) {
    h::wait_for_animations();
    EXPECT_FALSE(h::grab(w.window(), name).isNull()) << name;
  };
  w.account().set_account_dialog_visible(true);
  w.account().set_account_dialog_mode(0);
  shoot("account_dialog_mode_0");
  w.account().set_account_dialog_mode(1);
  shoot("account_dialog_mode_1");
  w.account().set_account_dialog_mode(0);
  w.account().set_account_dialog_busy(true);
  shoot("account_dialog_busy");
  w.account().set_account_dialog_busy(false);
  w.account().set_account_dialog_message("Usuário ou senha incorretos");
  shoot("account_dialog_message");
  w.account().set_account_dialog_message("");
  // The other pictures use modes 0, 1 and 2; 5 lies beyond them.
  w.account().set_account_dialog_mode(5);
  shoot("account_dialog_mode_outside");
  w.set_logged_in(true);
  w.account().set_account_dialog_mode(2);
  w.set_user_initial("A");
  w.set_user_name("alice");
  w.set_user_display_name("Alice Andrade");
  w.set_user_email("alice@example.com");
  w.set_presence_status("online");
  shoot("account_dialog_signed_in_online");
  w.set_presence_status("in_game");
  shoot("account_dialog_signed_in_in_game");
}

}  // namespace
