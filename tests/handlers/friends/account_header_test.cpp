// The friends window kept open across an account switch, on the real windows against the local
// backend: alice opens it, then signs in as bruno from the account dialog while it is open; the
// window's header is bruno's (his name, his initial, his friend code), never alice's.
#include <QQuickWindow>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/social_wiring.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/auth/auth_test_support.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "support/keyring.h"
#include "ui/windows/account_area.h"

namespace hl = halvolauncher;
namespace auth = halvolauncher::handlers::auth;
namespace friends = halvolauncher::handlers::friends;
using halvotest::auth::AuthBench;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class FriendsWindowAccount : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    ASSERT_NO_FATAL_FAILURE(use_real_windows());
    auth::register_callbacks(main.account(), context);
    auto services = std::make_shared<hl::Services>(*context.handlers.services);
    hl::main::register_social_services(*services, context.handlers, *runtime, {});
    context.handlers.services = services;
    friends::set_account_endings(*context.handlers.account_scope);
  }
  std::string header(const hl::ui::FriendsWindow& w) const {
    return w.state().username().toStdString() + "|" + w.state().display_name().toStdString() + "|" +
           w.state().user_initial().toStdString() + "|" + std::to_string(w.state().friend_code()) +
           "|" + (w.state().logged_in() ? "in" : "out");
  }
};

TEST_F(FriendsWindowAccount, AnOpenWindowShowsTheHeaderOfTheAccountSwitchedTo) {
  const auto& ctx = context.handlers;
  auto& state = *ctx.areas->social->friends.get();
  sign_in("alice", "alice123");
  const auto alice = config().auth_user;
  ASSERT_TRUE(alice.has_value());
  friends::open_friends_window(ctx);
  ASSERT_TRUE(state.friends_window.has_value());
  const auto w = *state.friends_window;
  ASSERT_TRUE(wait([&] { return w.state().friend_count() > 0; }));
  ASSERT_TRUE(w.window()->isVisible());
  ASSERT_EQ(w.state().username().toStdString(), "alice") << header(w);

  // The account dialog's sign-in, with alice still signed in.
  main.account().invoke_open_account_dialog();
  main.account().state().raise_login("bruno", "bruno123");
  ASSERT_TRUE(wait([&] {
    return main.state().user_name() == QStringLiteral("bruno") &&
           !main.account().state().account_dialog_busy();
  }));
  const auto bruno = config().auth_user;
  ASSERT_TRUE(bruno.has_value());
  ASSERT_EQ(bruno->username, "bruno");
  const std::string shown = bruno->display_name ? *bruno->display_name : bruno->username;
  const std::string expected = "bruno|" + shown + "|" + shown.substr(0, 1) + "|" +
                               std::to_string(bruno->account_id.value_or(0)) + "|in";
  EXPECT_TRUE(wait([&] { return header(w) == expected; })) << header(w) << " vs " << expected;
}

}  // namespace
