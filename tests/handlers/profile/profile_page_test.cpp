// The profile page's load on navigation, through the main window's navigate callback as
// start-up wires it, against the devserver: signed out nothing is sent; signed in the account,
// the profile and the inventory are fetched and fill the page; a failed account fetch stops
// before the profile.
#include "handlers/profile/profile_page.h"

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "handlers/auth/auth_test_support.h"
#include "handlers/inventory/inventory.h"
#include "handlers/profile/profile.h"
#include "support/keyring.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
using halvotest::auth::AuthBench;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

constexpr int kProfilePage = 3;

class ProfilePageLoad : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    auto services = std::make_shared<hl::Services>(*context.handlers.services);
    services->inventory = std::make_shared<hl::handlers::inventory::InventoryWork>(inventory);
    context.handlers.services = services;
    timers = hl::main::register_main_window_callbacks(main, context.handlers, nullptr);
    context.handlers.account_scope->set_applying(hl::AccountPart::profile_page,
                                                 hl::handlers::profile::apply_own_profile);
  }
  // The HTTP calls in order; the presence socket ("/ws") connects on its own time and is left out.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
      if (r.value("path", "") != "/ws") out.push_back(r.value("path", ""));
    return out;
  }
  bool requested(const std::string& path) {
    for (const auto& p : paths())
      if (p == path) return true;
    return false;
  }

  // Signs in and waits until the sign-in's own loads (the inventory among them) have ended, so
  // that the requests counted after it are the page's.
  void sign_in_settled(const std::string& user, const std::string& password) {
    finish_work_of([&] { sign_in(user, password); });
  }

  hl::handlers::inventory::SharedInventory inventory =
      std::make_shared<hl::handlers::inventory::InventoryState>();
  hl::main::UiTimers timers;
};

TEST_F(ProfilePageLoad, SignedOutOnlyThePageChanges) {
  server.clear_requests();
  main.state().raise_navigate(kProfilePage);
  EXPECT_EQ(main.state().current_page(), kProfilePage);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProfilePageLoad, SignedInTheAccountProfileAndInventoryFillThePage) {
  sign_in_settled("alice", "alice123");
  // The account changed elsewhere since the sign-in: the page shows the fresh record.
  server.call("PUT", "/api/users/profile",
              R"({"display_name":"Alice R.","bio":null,"country":null,"avatar_url":null})",
              {"Authorization: Bearer " + *config().auth_token, "Content-Type: application/json"});
  server.clear_requests();
  main.profile().set_profile_user_name("");
  main.state().raise_navigate(kProfilePage);
  EXPECT_EQ(main.state().current_page(), kProfilePage);
  ASSERT_TRUE(wait([&] { return main.profile().state().inventory_count() == 4; }));
  ASSERT_TRUE(wait([&] { return main.profile().state().profile_comment_count() > 0; }));
  const std::string id = config().auth_user->id;
  const auto sent = paths();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "/api/users/me");
  EXPECT_EQ(sent[1], "/api/users/profile/" + id);
  EXPECT_EQ(sent[2], "/api/inventory/me");
  EXPECT_EQ(main.state().user_display_name().toStdString(), "Alice R.");
  EXPECT_EQ(main.profile().state().profile_display_name().toStdString(), "Alice R.");
  EXPECT_EQ(main.profile().state().profile_user_name().toStdString(), "alice");
  EXPECT_TRUE(main.profile().state().profile_is_own());
  EXPECT_EQ(config().auth_user->display_name, "Alice R.");
}

TEST_F(ProfilePageLoad, AFailedAccountFetchSkipsTheRest) {
  sign_in_settled("alice", "alice123");
  server.clear_requests();
  server.add_fault({{"path", "/api/users/me"}, {"status", 503}, {"times", 1}});
  main.state().raise_navigate(kProfilePage);
  ASSERT_TRUE(wait([&] { return requested("/api/users/me"); }));
  // The next visit is served in full; only it fetches the profile and the inventory.
  main.state().raise_navigate(kProfilePage);
  ASSERT_TRUE(wait([&] { return requested("/api/inventory/me"); }));
  std::map<std::string, int> counts;
  for (const auto& p : paths()) ++counts[p.starts_with("/api/users/profile/") ? "profile" : p];
  EXPECT_EQ(counts["/api/users/me"], 2);
  EXPECT_EQ(counts["profile"], 1);
  EXPECT_EQ(counts["/api/inventory/me"], 1);
}

}  // namespace
