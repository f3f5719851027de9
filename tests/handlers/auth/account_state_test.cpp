// The account as the account scope announces it, from a configuration copy: the top bar's, the
// wallet's and the own profile page's views (display names, initials, presence, wallet, country
// and account id); the previous account's top bar, wallet and profile page emptied by their
// endings; nothing announced signed out.
#include "handlers/auth/account_state.h"

#include <gtest/gtest.h>

#include "handlers/inventory/inventory.h"
#include "handlers/profile/profile.h"
#include "support/services.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace auth = halvolauncher::handlers::auth;
using hl::core::config::LauncherConfig;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

struct Row {
  std::string id;
  bool operator==(const Row&) const = default;
};
constexpr auto row_fields(std::type_identity<Row>) {
  return std::tuple{hl::ui::row_field("id", &Row::id)};
}

LauncherConfig signed_in_config() {
  LauncherConfig cfg;
  cfg.auth_token = "token";
  cfg.auth_user.emplace();
  cfg.auth_user->id = "u-1";
  cfg.auth_user->username = "alice";
  cfg.auth_user->email = "alice@example.com";
  return cfg;
}

std::string str(const QString& s) { return s.toStdString(); }

// A main window (without QML) and a context whose scope has the top bar's, the wallet's and the
// profile page's views and endings, as start-up sets them.
struct Account {
  Account() {
    ctx.main_window = main.as_weak();
    auto services = std::make_shared<hl::Services>();
    services->pictures = std::make_shared<halvotest::NoPictures>();  // loads nothing
    ctx.services = services;
    auth::set_account_parts(*ctx.account_scope);
    ctx.account_scope->set_applying(hl::AccountPart::profile_page,
                                    hl::handlers::profile::apply_own_profile);
    ctx.account_scope->set_ending(hl::AccountPart::profile_page,
                                  hl::handlers::profile::end_profile_page);
  }
  void announce(const LauncherConfig& cfg, bool online) {
    ctx.account_scope->announce(ctx, hl::AccountChange::began, cfg, online);
  }
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
};

TEST(AccountState, NamesAndInitialsFollowTheUserRecord) {
  struct Case {
    std::string username;
    std::optional<std::string> display_name;
    std::string shown_name;
    std::string initial;
  } cases[] = {
      {"alice", "Alice A.", "Alice A.", "A"},
      {"alice", "", "", "A"},  // present but empty stays empty
      {"alice", std::nullopt, "alice", "A"},
      {"zeca", "Zé", "Zé", "Z"},
      {"ágata", std::nullopt, "ágata", "á"},
      {"", std::nullopt, "", "H"},
      {"9lives", "Nove", "Nove", "9"},
  };
  Account account;
  const auto& main = account.main;
  for (const auto& c : cases) {
    auto cfg = signed_in_config();
    cfg.auth_user->username = c.username;
    cfg.auth_user->display_name = c.display_name;
    account.announce(cfg, true);
    EXPECT_TRUE(main.state().logged_in());
    EXPECT_EQ(str(main.state().user_name()), c.username);
    EXPECT_EQ(str(main.state().user_display_name()), c.shown_name) << c.username;
    EXPECT_EQ(str(main.profile().state().profile_display_name()), c.shown_name) << c.username;
    EXPECT_EQ(str(main.state().user_initial()), c.initial) << c.username;
    EXPECT_EQ(str(main.profile().state().profile_initial()), c.initial) << c.username;
    EXPECT_EQ(str(main.profile().state().profile_user_name()), c.username);
  }
}

TEST(AccountState, WalletCountryAccountIdAndPresence) {
  struct Case {
    std::optional<std::int32_t> cents;
    std::string wallet;
    std::optional<std::string> country;
    std::string shown_country;
    std::optional<std::int32_t> account_id;
    bool offline_mode;
    bool online;
    std::string persona;
    std::string status;
  } cases[] = {
      {std::nullopt, "R$ 0,00", std::nullopt, "Brasil", std::nullopt, false, true, "online",
       "online"},
      {0, "R$ 0,00", "", "", 7, false, true, "away", "away"},
      {123456, "R$ 1234,56", "Portugal", "Portugal", 42, true, true, "online", "offline"},
      {13107201, "R$ 131072,01", "Brasil", "Brasil", 1, false, false, "online", "offline"},
      {1250, "R$ 12,50", std::nullopt, "Brasil", std::nullopt, false, true, "invisible",
       "invisible"},
  };
  Account account;
  const auto& main = account.main;
  for (const auto& c : cases) {
    auto cfg = signed_in_config();
    cfg.auth_user->wallet_balance_cents = c.cents;
    cfg.auth_user->country = c.country;
    cfg.auth_user->account_id = c.account_id;
    cfg.offline_mode = c.offline_mode;
    cfg.persona_status = c.persona;
    account.announce(cfg, c.online);
    EXPECT_EQ(main.state().wallet_balance_cents(), c.cents.value_or(0));
    EXPECT_EQ(str(main.state().wallet_text()), c.wallet);
    EXPECT_EQ(str(main.profile().state().profile_country()), c.shown_country);
    EXPECT_EQ(main.state().user_account_id(), c.account_id.value_or(0));
    EXPECT_EQ(main.profile().state().profile_account_id(), c.account_id.value_or(0));
    EXPECT_EQ(str(main.state().presence_status()), c.status) << c.persona;
    EXPECT_EQ(str(main.profile().state().profile_status()), c.status) << c.persona;
    EXPECT_EQ(str(main.profile().state().profile_user_id()), "u-1");
    EXPECT_TRUE(main.profile().state().profile_is_own());
  }
}

// A refresh of the account while a game runs (the profile page opening, a purchase during
// play) keeps the "in_game" that the presence sync shows; the status menu gets the saved choice.
TEST(AccountState, AnInGameStatusOutlivesARefreshWhileOnline) {
  struct Case {
    std::string shown_before;
    bool offline_mode;
    bool online;
    std::string persona;
    std::string shown;   // presence_status and profile_status after
    std::string choice;  // presence_choice after
  } cases[] = {
      {"in_game", false, true, "away", "in_game", "away"},
      {"in_game", false, true, "online", "in_game", "online"},
      {"in_game", true, true, "online", "offline", "offline"},
      {"in_game", false, false, "online", "offline", "offline"},
      {"online", false, true, "away", "away", "away"},
      {"away", false, true, "online", "online", "online"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown_before + " -> " + c.shown);
    Account account;
    const auto& main = account.main;
    main.set_presence_status(c.shown_before);
    auto cfg = signed_in_config();
    cfg.offline_mode = c.offline_mode;
    cfg.persona_status = c.persona;
    account.announce(cfg, c.online);
    EXPECT_EQ(str(main.state().presence_status()), c.shown);
    EXPECT_EQ(str(main.profile().state().profile_status()), c.shown);
    EXPECT_EQ(str(main.state().presence_choice()), c.choice);
  }
}

// The account's end empties its top bar, wallet and profile page; a signed-out configuration
// announces nothing, so that what the endings emptied stays empty.
TEST(AccountState, TheEndEmptiesThePreviousAccountAndSignedOutNothingIsAnnounced) {
  Account account;
  const auto& main = account.main;
  auto cfg = signed_in_config();
  cfg.auth_user->bio = "bio";
  cfg.auth_user->wallet_balance_cents = 999;
  cfg.auth_user->account_id = 5;
  account.announce(cfg, true);
  auto rows = [] {
    auto model = std::make_shared<hl::ui::RowModel<Row>>();
    model->set_rows({{"a"}, {"b"}});
    return model;
  };
  main.profile().set_profile_friends(rows());
  main.profile().set_profile_friends_count(2);
  main.profile().set_profile_mutual_friends(rows());
  main.profile().set_profile_mutual_count(2);
  main.profile().set_profile_comments(rows());
  main.profile().set_profile_comment_count(2);
  main.profile().set_profile_recent_games(rows());
  main.profile().set_profile_playtime_text("3,5 h");
  QImage picture(4, 4, QImage::Format_RGBA8888);
  picture.fill(Qt::red);
  main.profile().set_profile_avatar(picture);
  main.set_user_avatar(picture);
  main.profile().set_profile_is_own(false);

  account.ctx.account_scope->end(account.ctx, hl::AccountEnd::sign_out);
  cfg.auth_user.reset();
  account.announce(cfg, true);
  const auto& s = main.state();
  EXPECT_FALSE(s.logged_in());
  EXPECT_EQ(str(s.user_name()), "");
  EXPECT_EQ(str(s.user_display_name()), "");
  EXPECT_EQ(str(s.user_email()), "");
  EXPECT_EQ(str(s.user_initial()), "H");
  EXPECT_EQ(str(s.presence_status()), "offline");
  EXPECT_EQ(s.wallet_balance_cents(), 0);
  EXPECT_EQ(str(s.wallet_text()), "R$ 0,00");
  EXPECT_EQ(s.user_account_id(), 0);
  EXPECT_TRUE(s.user_avatar().isNull());
  EXPECT_TRUE(s.profile()->profile_is_own());
  EXPECT_EQ(str(s.profile()->profile_user_id()), "");
  EXPECT_EQ(str(s.profile()->profile_user_name()), "");
  EXPECT_EQ(str(s.profile()->profile_display_name()), "");
  EXPECT_EQ(str(s.profile()->profile_bio()), "");
  EXPECT_EQ(str(s.profile()->profile_country()), "Brasil");
  for (auto* model : {s.profile()->profile_friends(), s.profile()->profile_mutual_friends(),
                      s.profile()->profile_comments(), s.profile()->profile_recent_games()})
    EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(s.profile()->profile_friends_count(), 0);
  EXPECT_EQ(s.profile()->profile_mutual_count(), 0);
  EXPECT_EQ(s.profile()->profile_comment_count(), 0);
  EXPECT_EQ(str(s.profile()->profile_playtime_text()), "");
  EXPECT_TRUE(s.profile()->profile_avatar().isNull());
  EXPECT_EQ(s.profile()->profile_account_id(), 0);
}

TEST(AccountState, EndingTheInventoryDropsTheSelection) {
  Account account;
  const auto& main = account.main;
  main.profile().set_inventory_count(3);
  main.profile().set_starter_pack_claimed(true);
  main.profile().set_selected_inventory_index(1);
  main.profile().set_selected_inventory_item(QVariantMap{{"id", "x"}});
  main.profile().set_inventory_item_selected(true);
  hl::handlers::inventory::InventoryState inventory;
  hl::handlers::inventory::end_inventory(account.ctx, inventory);
  EXPECT_EQ(main.profile().state().inventory_count(), 0);
  EXPECT_EQ(main.profile().state().inventory_items()->rowCount(), 0);
  EXPECT_FALSE(main.profile().state().starter_pack_claimed());
  EXPECT_EQ(main.profile().state().selected_inventory_index(), -1);
  EXPECT_TRUE(main.profile().state().selected_inventory_item().isEmpty());
  EXPECT_FALSE(main.profile().state().inventory_item_selected());
}

}  // namespace
