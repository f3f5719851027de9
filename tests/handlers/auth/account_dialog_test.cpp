// The main window's account handlers against the devserver: the account dialog (opening mode,
// blank fields, server errors, the in-app sign-in and sign-up) and the sign-out family (sign
// out, sign out everywhere, switch account) handing over to the login window.
#include "handlers/auth/account_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>
#include <chrono>

#include <gtest/gtest.h>

#include "app/session_host.h"
#include "app/social_wiring.h"
#include "auth_test_support.h"
#include "context/notices.h"
#include "game_session/session.h"
#include "handlers/auth/account_state.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "handlers/inbox/inbox.h"
#include "handlers/inventory/inventory.h"
#include "handlers/profile/profile.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/windows/account_area.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace auth = halvolauncher::handlers::auth;
using halvotest::auth::AuthBench;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class AccountHandlers : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    auth::register_callbacks(main.account(), context);
  }
  std::string message() { return main.account().state().account_dialog_message().toStdString(); }
  // The revokes kept on disk, as the next start reads them.
  hl::core::auth::pending_revokes::PendingRevokes& revokes() {
    if (!revokes_)
      revokes_ = std::make_unique<hl::core::auth::pending_revokes::PendingRevokes>(
          context.handlers.config.store().secrets);
    return *revokes_;
  }
  std::vector<hl::core::auth::pending_revokes::Revoke> kept_revokes() {
    return revokes().load().value_or(std::vector<hl::core::auth::pending_revokes::Revoke>{});
  }
  std::unique_ptr<hl::core::auth::pending_revokes::PendingRevokes> revokes_;
  bool signed_in_and_idle() {
    return main.state().logged_in() && !main.account().state().account_dialog_busy();
  }
  // A game service over a session host of its own, as one launcher run makes them.
  std::shared_ptr<hl::GameService> game_service(const hl::game_session::Host& host) {
    return hl::main::make_game_service(context.handlers, host,
                                       std::make_shared<hl::Slot<hl::sdk_server::SharedServer>>());
  }
  // The context's services with that game service in place; its session host.
  hl::game_session::Host use_game_service() {
    auto host = hl::main::make_session_host(context.handlers);
    auto services = std::make_shared<hl::Services>(*context.handlers.services);
    services->games = game_service(host);
    context.handlers.services = services;
    return host;
  }
};

TEST_F(AccountHandlers, TheDialogOpensInTheModeOfTheSession) {
  main.account().set_account_dialog_message("old");
  main.account().set_account_dialog_busy(true);
  main.account().invoke_open_account_dialog();
  EXPECT_EQ(main.account().state().account_dialog_mode(), 0);
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(main.account().state().account_dialog_busy());
  EXPECT_TRUE(main.account().state().account_dialog_visible());

  main.account().state().raise_set_account_dialog_mode(1);
  EXPECT_EQ(main.account().state().account_dialog_mode(), 1);
  main.account().state().raise_close_account_dialog();
  EXPECT_FALSE(main.account().state().account_dialog_visible());

  sign_in("alice", "alice123");
  main.account().invoke_open_account_dialog();
  EXPECT_EQ(main.account().state().account_dialog_mode(), 2);
}

TEST_F(AccountHandlers, TheDialogFormsCheckTheirFieldsAndShowTheServersText) {
  struct Case {
    bool sign_up;
    std::string user;
    std::string password;
    std::string shown;
    bool sent;
  } cases[] = {
      {false, "  ", "x", "Preencha todos os campos.", false},
      {false, "alice", "", "Preencha todos os campos.", false},
      {true, "novo", "", "Preencha todos os campos.", false},
      {false, " alice ", "wrong", "Usuário ou senha incorretos", true},
      {true, "alice", "segredo1", "Nome de usuário já está em uso", true},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    main.account().set_account_dialog_message("");
    if (c.sign_up)
      main.account().state().raise_register(QString::fromStdString(c.user), "x@example.com",
                                            QString::fromStdString(c.password));
    else
      main.account().state().raise_login(QString::fromStdString(c.user),
                                         QString::fromStdString(c.password));
    if (c.sent) {
      ASSERT_TRUE(wait([&] { return !main.account().state().account_dialog_busy(); }));
    }
    EXPECT_EQ(message(), c.shown);
    EXPECT_EQ(requests_to(c.sign_up ? "/api/auth/register" : "/api/auth/login").size(),
              c.sent ? 1u : 0u);
    EXPECT_FALSE(main.state().logged_in());
  }
  // A server text that looks like markup is carried as it is.
  server.add_fault({{"path", "/api/auth/login"},
                    {"status", 401},
                    {"body", R"({"error":"<b>bloqueado</b> &amp;"})"}});
  main.account().state().raise_login("alice", "alice123");
  ASSERT_TRUE(wait([&] { return !main.account().state().account_dialog_busy(); }));
  EXPECT_EQ(message(), "<b>bloqueado</b> &amp;");
}

TEST_F(AccountHandlers, AnInAppSignInClosesTheDialogAndSavesNoAccount) {
  main.account().invoke_open_account_dialog();
  server.clear_requests();
  main.account().state().raise_login(" bruno ", "bruno123");
  EXPECT_TRUE(main.account().state().account_dialog_busy());
  ASSERT_TRUE(wait([&] { return signed_in_and_idle(); }));
  EXPECT_FALSE(main.account().state().account_dialog_visible());
  EXPECT_EQ(main.state().user_name().toStdString(), "bruno");
  const auto cfg = config();
  EXPECT_EQ(cfg.auth_user->username, "bruno");
  EXPECT_TRUE(cfg.saved_accounts.empty());
  EXPECT_EQ(cfg.selected_game_id, "not-owned");
  const auto sent = requests_to("/api/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(sent[0].value("body", "{}")).value("login", ""), "bruno");
  EXPECT_TRUE(wait([&] { return presence().contains(cfg.auth_user->id); }));
  // Saved to the file.
  EXPECT_NE(halvotest::read_file(config_file()).find("\"bruno\""), std::string::npos);

  // A sign-up signs the new account in the same way.
  main.account().set_signup_invite_code("");
  main.account().state().raise_register(" novato3 ", "novato3@example.com", "segredo1");
  ASSERT_TRUE(wait([&] {
    return main.state().user_name() == QStringLiteral("novato3") &&
           !main.account().state().account_dialog_busy();
  }));
  EXPECT_EQ(config().auth_user->username, "novato3");
}

TEST_F(AccountHandlers, AFailedSaveAfterAnInAppSignInIsReported) {
  // The save path is a folder: the write fails.
  std::filesystem::create_directories(home.root() / "blocked");
  context.handlers.app_state->with(
      [&](hl::AppStateData& d) { return d.config.own_save_path = home.root() / "blocked"; });
  main.account().state().raise_login("alice", "alice123");
  ASSERT_TRUE(wait([&] { return signed_in_and_idle(); }));
  EXPECT_TRUE(main.get_notice_visible());
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(main.state().notice_title().toStdString(), "HalvoLauncher");
  EXPECT_EQ(main.state().notice_message().toStdString(), "Não foi possível salvar a configuração.");
  EXPECT_FALSE(main.state().notice_detail().isEmpty());
  // The session stays in memory.
  EXPECT_EQ(config().auth_user->username, "alice");
}

// With the windows on screen and the account's endings set as start-up sets them: each
// sign-out kind ends the session, revokes what it should, empties the previous account's
// window state, inbox and shared inventory list, and swaps the windows (the login window shown
// at once, the main window hidden afterwards).
TEST_F(AccountHandlers, TheSignOutFamily) {
  use_real_windows();
  auto inventory = std::make_shared<hl::handlers::inventory::InventoryState>();
  // The inbox's and the inventory's endings, as their areas' start-up sets them.
  hl::handlers::inventory::register_callbacks(main.profile(), context.handlers, inventory);
  hl::handlers::inbox::register_callbacks(main.inbox(), context.handlers);
  context.handlers.account_scope->set_ending(hl::AccountPart::profile_page,
                                             hl::handlers::profile::end_profile_page);
  struct Case {
    auth::SignOut kind;
    bool saved_kept;
    std::string revocation;  // the path of the server call, empty for none
  } cases[] = {
      {auth::SignOut::this_device, false, "/api/auth/logout"},
      {auth::SignOut::all_devices, false, "/api/auth/logout-all"},
      {auth::SignOut::switch_account, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revocation);
    sign_in("alice", "alice123");
    ASSERT_TRUE(wait([&] { return login.is_hidden() && !main.is_hidden(); }));
    const auto before = config();
    const std::string token = *before.auth_token;
    const std::string id = before.auth_user->id;
    ASSERT_TRUE(wait([&] { return presence().contains(id); }));
    main.profile().set_inventory_count(2);
    main.profile().set_inventory_item_selected(true);
    main.profile().set_selected_inventory_index(1);
    main.profile().set_profile_playtime_text("2 h");
    main.account().set_account_dialog_visible(true);
    {
      std::lock_guard lock(inventory->mutex);
      hl::core::inventory::InventoryItem item;
      item.id = "inv-1";
      inventory->items.push_back(item);
    }
    hl::core::inbox::NotificationItem note;
    note.id = "n-1";
    note.kind = "purchase";
    note.title = "Compra";
    hl::handlers::inbox::push_notification(context.handlers, note);
    ASSERT_TRUE(wait([&] { return main.inbox().state().notifications_unread() == 1; }));
    std::optional<bool> login_shown_when_main_hid;
    auto watch = QObject::connect(main.window(), &QWindow::visibleChanged, [&](bool visible) {
      if (!visible && !login_shown_when_main_hid) login_shown_when_main_hid = !login.is_hidden();
    });
    server.clear_requests();

    finish_work_of([&] { auth::sign_out(context, c.kind); });
    const auto cfg = config();
    EXPECT_FALSE(cfg.auth_token.has_value());
    EXPECT_FALSE(cfg.auth_user.has_value());
    EXPECT_EQ(cfg.saved_accounts.size(), c.saved_kept ? 1u : 0u);
    EXPECT_FALSE(main.state().logged_in());
    EXPECT_FALSE(main.account().state().account_dialog_visible());
    EXPECT_EQ(main.profile().state().inventory_count(), 0);
    EXPECT_FALSE(main.profile().state().inventory_item_selected());
    EXPECT_EQ(main.profile().state().selected_inventory_index(), -1);
    EXPECT_EQ(main.profile().state().profile_playtime_text().toStdString(), "");
    EXPECT_FALSE(context.handlers.presence_slot->has_value());
    EXPECT_TRUE(wait([&] { return !presence().contains(id); }));
    // The previous account's inbox and inventory are gone with it.
    EXPECT_EQ(main.inbox().state().notifications_unread(), 0);
    EXPECT_TRUE(
        context.handlers.areas->social->inbox->notification_rows(std::chrono::system_clock::now())
            .empty());
    EXPECT_TRUE([&] {
      std::lock_guard lock(inventory->mutex);
      return inventory->items.empty();
    }());
    // The login window is on screen, refilled from the accounts as they now are; the main
    // window goes only after it.
    EXPECT_FALSE(login.is_hidden());
    EXPECT_EQ(login.state().has_saved_accounts(), c.saved_kept);
    EXPECT_EQ(login.state().show_login_form(), !c.saved_kept);
    EXPECT_TRUE(wait([&] { return main.is_hidden(); }));
    EXPECT_EQ(login_shown_when_main_hid, std::optional<bool>(true));
    QObject::disconnect(watch);
    if (c.revocation.empty()) {
      EXPECT_TRUE(requests_to("/api/auth/logout").empty());
      EXPECT_TRUE(requests_to("/api/auth/logout-all").empty());
      EXPECT_EQ(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).status,
                200);
    } else {
      const auto sent = requests_to(c.revocation);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]["headers"].value("authorization", ""), "Bearer " + token);
      EXPECT_EQ(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).status,
                401);
    }
    main.account().invoke_open_account_dialog();
    EXPECT_EQ(main.account().state().account_dialog_mode(), 0);
    main.account().set_account_dialog_visible(false);
    // Clear the saved account that a switch kept, for the next case.
    for (const auto& account : config().saved_accounts)
      auth::remove_saved_account(context, account.user.id);
  }
}

// "Encerrar sessão", or removing the saved account after a switch, while a game launched under
// the account still holds its session (the game runs, or its saves are going up): the account
// leaves the launcher at once, but its session is revoked on the backend only when the game lets
// it go. A sign-out tells the user that the game runs on under the account.
TEST_F(AccountHandlers, AnAccountWhoseGameHoldsItsSessionIsRevokedOnlyAfterTheGame) {
  auto host = use_game_service();
  const struct {
    const char* name;
    std::function<void()> end_account;
    bool told;
  } cases[] = {
      {"sign-out", [&] { auth::sign_out(context, auth::SignOut::this_device); }, true},
      {"saved account removed after a switch",
       [&] {
         const std::string id = config().auth_user->id;
         auth::sign_out(context, auth::SignOut::switch_account);
         auth::remove_saved_account(context, id);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in("alice", "alice123");
    const std::string token = *config().auth_token;
    const std::vector<std::string> bearer = {"Authorization: Bearer " + token};
    auto game = host->holds->hold(token);
    main.set_notice_title("");
    server.clear_requests();

    finish_work_of(c.end_account);
    EXPECT_FALSE(config().auth_token.has_value());
    EXPECT_TRUE(config().saved_accounts.empty());
    EXPECT_FALSE(main.state().logged_in());
    EXPECT_TRUE(requests_to("/api/auth/logout").empty());
    EXPECT_EQ(server.call("GET", "/api/users/me", "", bearer).status, 200);
    if (c.told) {
      EXPECT_EQ(main.state().notice_title().toStdString(), hl::game_session::kAccountHeldTitle);
      EXPECT_EQ(main.state().notice_message().toStdString(), hl::game_session::kAccountHeldMessage);
    }

    game.reset();  // the game's end work is done
    ASSERT_TRUE(wait([&] { return requests_to("/api/auth/logout").size() == 1; }));
    EXPECT_TRUE(
        wait([&] { return server.call("GET", "/api/users/me", "", bearer).status == 401; }));
    // The revoke kept on disk meanwhile goes once it is made.
    EXPECT_TRUE(wait([&] { return kept_revokes().empty(); }));
  }
}

// The launcher ends while the game still holds the signed-out account's session: the revoke it
// kept on disk (the token in the keyring, never in the file) is made at the next start, and the
// file goes.
TEST_F(AccountHandlers, ARevokeLeftWaitingForAGameIsMadeAtTheNextStart) {
  auto host = use_game_service();
  sign_in("alice", "alice123");
  const std::string token = *config().auth_token;
  const std::string other_device = server.login("alice", "alice123");
  auto game = host->holds->hold(token);
  server.clear_requests();
  finish_work_of([&] { auth::sign_out(context, auth::SignOut::this_device); });
  ASSERT_TRUE(wait([&] { return kept_revokes().size() == 1; }));
  EXPECT_EQ(kept_revokes()[0].token, token);
  const std::string file = halvotest::read_file(*revokes().file());
  EXPECT_EQ(file.find(token), std::string::npos) << "the token is the keyring's";
  EXPECT_TRUE(requests_to("/api/auth/logout").empty());

  // The next start: a launcher of its own, whose game service makes what was left.
  auto next_host = hl::main::make_session_host(context.handlers);
  auto next = game_service(next_host);
  ASSERT_TRUE(wait([&] { return requests_to("/api/auth/logout").size() == 1; }));
  EXPECT_EQ(requests_to("/api/auth/logout")[0]["headers"].value("authorization", ""),
            "Bearer " + token);
  EXPECT_TRUE(wait([&] {
    return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).status ==
           401;
  }));
  EXPECT_EQ(
      server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + other_device}).status,
      200);
  EXPECT_TRUE(wait([&] { return kept_revokes().empty(); }));
  EXPECT_FALSE(std::filesystem::exists(*revokes().file()));
  game.reset();  // the earlier run's game, which never ended there
}

// "Sair de todos os dispositivos" while this device's game holds the session: the other devices
// are signed out at once (this session too: the backend ends every one), nothing is kept for
// later, the user is told that the game's saves go up at the next sign-in, and a sign-in made
// afterwards is never ended by it, neither when the game ends nor at the next start.
TEST_F(AccountHandlers, SigningOutEverywhereDuringAGameEndsTheOtherDevicesAtOnce) {
  auto host = use_game_service();
  sign_in("alice", "alice123");
  const std::string token = *config().auth_token;
  const std::string other_device = server.login("alice", "alice123");
  auto status_of = [&](const std::string& t) {
    return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + t}).status;
  };
  auto game = host->holds->hold(token);
  main.set_notice_title("");
  server.clear_requests();
  finish_work_of([&] { auth::sign_out(context, auth::SignOut::all_devices); });
  ASSERT_TRUE(wait([&] { return requests_to("/api/auth/logout-all").size() == 1; }));
  EXPECT_TRUE(wait([&] { return status_of(other_device) == 401; }));
  EXPECT_EQ(status_of(token), 401);
  EXPECT_TRUE(kept_revokes().empty());
  EXPECT_EQ(main.state().notice_message().toStdString(), hl::game_session::kAccountHeldMessage);

  sign_in("alice", "alice123");
  const std::string after = *config().auth_token;
  game.reset();  // the game's end work is done
  // The next start, its work awaited.
  hl::game_session::Host next_host;
  std::shared_ptr<hl::GameService> next;
  finish_work_of([&] {
    next_host = hl::main::make_session_host(context.handlers);
    next = game_service(next_host);
  });
  EXPECT_EQ(requests_to("/api/auth/logout-all").size(), 1u);
  EXPECT_EQ(status_of(after), 200);
}

// What the file of revokes may make at a start: a session that a running game holds waits for
// the game's end (then it is made); one this launcher is signed in with or keeps for a saved
// account is never made (the entry goes); one kept for another backend is never sent there (it
// stays); a revoke of every session left by an older run (its backend did not answer) ends every
// session of its account.
TEST_F(AccountHandlers, TheFileOfRevokesEndsOnlySessionsThisLauncherEnded) {
  namespace revokes_ns = hl::core::auth::pending_revokes;
  // carla stays saved after a switch; alice is signed in.
  sign_in("carla", "carla123");
  const std::string saved = *config().auth_token;
  finish_work_of([&] { auth::sign_out(context, auth::SignOut::switch_account); });
  sign_in("alice", "alice123");
  const std::string signed_in = *config().auth_token;
  ASSERT_NE(saved, signed_in);
  const std::string held = server.login("alice", "alice123");
  const std::string old_every = server.login("bruno", "bruno123");
  const std::string bruno_other = server.login("bruno", "bruno123");
  const std::string elsewhere = server.login("alice", "alice123");
  auto status_of = [&](const std::string& t) {
    return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + t}).status;
  };
  const std::string api = server.base_url();
  ASSERT_TRUE(revokes().keep(api, signed_in, revokes_ns::Scope::session));
  ASSERT_TRUE(revokes().keep(api, saved, revokes_ns::Scope::every_session));
  ASSERT_TRUE(revokes().keep(api, held, revokes_ns::Scope::session));
  ASSERT_TRUE(revokes().keep(api, old_every, revokes_ns::Scope::every_session));
  // The same server under another name: an address the launcher is not configured with.
  std::string other_name = api;
  ASSERT_NE(other_name.find("127.0.0.1"), std::string::npos) << other_name;
  other_name.replace(other_name.find("127.0.0.1"), 9, "localhost");
  ASSERT_TRUE(revokes().keep(other_name, elsewhere, revokes_ns::Scope::session));
  auto host = hl::main::make_session_host(context.handlers);
  auto game = host->holds->hold(held);
  server.clear_requests();
  auto games = game_service(host);
  ASSERT_TRUE(wait([&] { return status_of(old_every) == 401; }));
  ASSERT_TRUE(wait([&] { return kept_revokes().size() == 2; }));
  EXPECT_EQ(status_of(bruno_other), 401);
  EXPECT_EQ(status_of(signed_in), 200);
  EXPECT_EQ(status_of(saved), 200);
  EXPECT_EQ(status_of(held), 200);
  EXPECT_EQ(status_of(elsewhere), 200);
  EXPECT_EQ(requests_to("/api/auth/logout-all").size(), 1u);
  EXPECT_EQ(kept_revokes()[0].token, held);
  EXPECT_EQ(kept_revokes()[1].token, elsewhere);
  // The game's end work is done: its session's revoke is made now.
  game.reset();
  EXPECT_TRUE(wait([&] { return status_of(held) == 401; }));
  EXPECT_TRUE(wait([&] { return kept_revokes().size() == 1; }));
  EXPECT_EQ(status_of(signed_in), 200);
  EXPECT_EQ(status_of(saved), 200);
  EXPECT_EQ(status_of(elsewhere), 200);
}

// A sign-out whose revoke the backend does not take (503 once, or no answer) is owed: kept on
// disk before its request, tried again while the launcher runs and at its next start, until the
// backend took it; the other device's session then ends. A failed sign-out everywhere is told
// once, and told again when it was made.
TEST_F(AccountHandlers, ARevokeTheBackendDidNotTakeIsMadeLater) {
  auto status_of = [&](const std::string& t) {
    return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + t}).status;
  };
  const struct {
    const char* name;
    auth::SignOut kind;
    const char* path;
    bool paced;  // false: this run's games are unwired; the next start makes it
  } cases[] = {
      {"everywhere, paced", auth::SignOut::all_devices, "/api/auth/logout-all", true},
      {"everywhere, next start", auth::SignOut::all_devices, "/api/auth/logout-all", false},
      {"this device, paced", auth::SignOut::this_device, "/api/auth/logout", true},
  };
  const auto services = context.handlers.services;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    context.handlers.services = services;
    if (c.paced) use_game_service();
    sign_in("alice", "alice123");
    const std::string token = *config().auth_token;
    const std::string other_device = server.login("alice", "alice123");
    server.add_fault({{"path", c.path}, {"status", 503}, {"times", 1}});
    main.set_notice_message("");
    server.clear_requests();
    finish_work_of([&] { auth::sign_out(context, c.kind); });
    ASSERT_EQ(requests_to(c.path).size(), 1u);
    EXPECT_EQ(status_of(token), 200);
    ASSERT_EQ(kept_revokes().size(), 1u);
    EXPECT_EQ(kept_revokes()[0].token, token);
    const bool every = c.kind == auth::SignOut::all_devices;
    if (c.paced && every) {
      EXPECT_TRUE(wait([&] {
        return main.state().notice_message().toStdString() ==
               "Não foi possível encerrar as sessões no servidor";
      }));
    }
    std::shared_ptr<hl::GameService> next;
    if (!c.paced) next = game_service(hl::main::make_session_host(context.handlers));
    EXPECT_TRUE(wait([&] { return status_of(token) == 401; }));
    EXPECT_EQ(status_of(other_device), every ? 401 : 200);
    EXPECT_TRUE(wait([&] { return kept_revokes().empty(); }));
    if (every) {
      EXPECT_TRUE(wait([&] {
        return main.state().notice_message().toStdString() ==
               "As sessões da conta foram encerradas em todos os dispositivos.";
      }));
    }
  }
  context.handlers.services = services;
}

// A file of revokes that cannot be used is an error with its reason at the next start, never a
// crash, and nothing is sent; a link at its name is never read or written through.
TEST_F(AccountHandlers, AnUnusableFileOfRevokesIsReportedAndLeftAlone) {
  const auto file = *revokes().file();
  std::filesystem::create_directories(file.parent_path());
  halvotest::TempDir elsewhere;
  const auto target = elsewhere.path() / "target.json";
  halvotest::write_file(target, R"([{"id":"a","api_url":"x","scope":"session","token":"t"}])");
  const struct {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"not a record", [&] { halvotest::write_file(file, "{not json"); }, "does not read"},
      {"unknown scope",
       [&] {
         halvotest::write_file(file, R"([{"id":"a","api_url":"x","scope":"all","token":"t"}])");
       },
       "unknown revoke"},
      {"too large",
       [&] {
         halvotest::write_file(
             file, std::string(hl::core::auth::pending_revokes::kMaxFileBytes + 1, ' '));
       },
       "large"},
      {"a link", [&] { std::filesystem::create_symlink(target, file); }, "Link simbólico"},
      {"a folder", [&] { std::filesystem::create_directory(file); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file);
    c.make();
    server.clear_requests();
    auto loaded = revokes().load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "Não foi possível ler as revogações de sessão pendentes");
    EXPECT_NE(loaded.error().chain().find(c.reason), std::string::npos) << loaded.error().chain();
    halvotest::LogCapture log;
    auto host = hl::main::make_session_host(context.handlers);
    auto games = hl::main::make_game_service(
        context.handlers, host, std::make_shared<hl::Slot<hl::sdk_server::SharedServer>>());
    EXPECT_TRUE(log.wait_for("Pending session revokes not read"));
    EXPECT_TRUE(requests_to("/api/auth/logout").empty());
  }
  // Keeping a revoke beside a link refuses rather than writing through it.
  std::filesystem::remove_all(file);
  std::filesystem::create_symlink(target, file);
  EXPECT_FALSE(revokes().keep("x", "secret", hl::core::auth::pending_revokes::Scope::session));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(halvotest::read_file(target),
            R"([{"id":"a","api_url":"x","scope":"session","token":"t"}])");
  std::filesystem::remove(file);
}

TEST_F(AccountHandlers, SigningOutWithoutAUserMakesNoServerCall) {
  context.handlers.app_state->with([](hl::AppStateData& d) { return d.config.auth_token = "t"; });
  server.clear_requests();
  finish_work_of([&] { auth::sign_out(context, auth::SignOut::this_device); });
  EXPECT_FALSE(config().auth_token.has_value());
  EXPECT_TRUE(requests_to("/api/auth/logout").empty());
}

// Signing out takes the account's friends and chat windows with it: shown with the friend list,
// a conversation and a draft typed in the composer, after "Encerrar sessão" neither is on screen,
// the friends window holds nothing of the account, and the chat window with its conversation and
// draft is gone; the next account's conversation starts with an empty composer.
TEST_F(AccountHandlers, SignOutClosesTheFriendsAndChatWindowsOfTheAccount) {
  namespace friends = hl::handlers::friends;
  namespace h = halvotest::ui;
  const std::string bruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
  use_real_windows();
  auto services = std::make_shared<hl::Services>(*context.handlers.services);
  hl::main::register_social_services(*services, context.handlers, *runtime, {});
  context.handlers.services = services;
  const auto& ctx = context.handlers;
  friends::set_account_endings(*ctx.account_scope);
  auto& state = *ctx.areas->social->friends.get();
  sign_in("alice", "alice123");

  friends::open_friends_window(ctx);
  ASSERT_TRUE(state.friends_window.has_value());
  const auto friends_window = *state.friends_window;
  ASSERT_TRUE(wait([&] { return friends_window.state().friend_count() > 0; }));
  ASSERT_TRUE(friends_window.window()->isVisible());
  friends::open_chat_window(ctx, bruno);
  ASSERT_TRUE(state.chat_window.has_value());
  QPointer<QQuickWindow> chat = state.chat_window->window();
  ASSERT_TRUE(h::show_and_expose(chat));
  ASSERT_TRUE(wait([&] { return !state.chat_window->get_loading_history(); }));
  chat->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(chat));
  auto* composer = h::find_item(chat.data(), QStringLiteral("composer_field"));
  ASSERT_NE(composer, nullptr);
  h::click(composer);
  for (const char c : std::string("rascunho")) QTest::keyClick(chat.data(), c);
  h::polish(chat);
  ASSERT_EQ(composer->property("text").toString(), QStringLiteral("rascunho"));

  finish_work_of([&] { auth::sign_out(context, auth::SignOut::this_device); });
  EXPECT_FALSE(friends_window.window()->isVisible());
  EXPECT_EQ(friends_window.state().friend_count(), 0);
  EXPECT_EQ(friends_window.state().display_name(), QString());
  EXPECT_FALSE(friends_window.state().logged_in());
  EXPECT_TRUE(!state.window_rows || state.window_rows->rows().empty());
  EXPECT_FALSE(state.chat_window.has_value());
  EXPECT_FALSE(state.active_chat().has_value());
  EXPECT_TRUE(wait([&] { return chat.isNull() || !chat->isVisible(); }));
  // A send that still reaches the handlers signed out (its composer has let go of the text) is
  // not dropped silently: the user is told it was not sent, and nothing goes out.
  server.clear_requests();
  auto stale = hl::ui::ChatWindow::create_without_ui();
  stale.set_friend_id(bruno);
  friends::send_window_message(ctx, stale, "oi");
  EXPECT_EQ(main.state().notice_title().toStdString(), "ERRO NO ENVIO");
  EXPECT_EQ(main.state().notice_detail().toStdString(), friends::kSignedOutSendText);
  EXPECT_TRUE(requests_to("/api/chat/" + bruno).empty());

  sign_in("alice", "alice123");
  friends::open_chat_window(ctx, bruno);
  ASSERT_TRUE(state.chat_window.has_value());
  auto* fresh = h::find_item(state.chat_window->window(), QStringLiteral("composer_field"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->property("text").toString(), QString());
  ASSERT_TRUE(wait([&] { return !state.chat_window->get_loading_history(); }));
  friends::hide_friends_windows(ctx);
}

}  // namespace
