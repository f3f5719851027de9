// The login window's controller against the devserver: signing in and up from the forms, the
// saved-account picker (its rows, the session check and its two kinds of failure, removal with
// the token revoked), and the sign-in completion (saved account, selection, presence).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <functional>

#include <gtest/gtest.h>

#include "app/launcher_services.h"
#include "app/social_wiring.h"
#include "auth_test_support.h"
#include "core/auth/calls.h"
#include "core/content/catalog.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/inventory/inventory.h"
#include "handlers/library/callbacks.h"
#include "handlers/store/catalog.h"
#include "handlers/store/service.h"
#include "lifecycle/lifecycle.h"
#include "platform/keys.h"
#include "support/keyring.h"
#include "ui/row_model.h"
#include "ui/windows/account_area.h"
#include "ui/windows/library_area.h"

namespace hl = halvolauncher;
namespace auth = halvolauncher::handlers::auth;
using halvotest::auth::AuthBench;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class LoginWindowHandlers : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override { HALVO_REQUIRE_KEYRING(); }

  std::vector<auth::SavedAccountItem> rows() {
    auto* model =
        dynamic_cast<hl::ui::RowModel<auth::SavedAccountItem>*>(login.state().saved_accounts());
    if (model == nullptr) return {};
    return model->rows();
  }
  std::string error() { return login.state().error_message().toStdString(); }
};

TEST_F(LoginWindowHandlers, TheLoginFormSendsTheTrimmedLoginAndThePasswordAsTyped) {
  struct Case {
    std::string login;
    std::string password;
    bool sent;
    std::string shown;  // the error text; empty for a sign-in
  } cases[] = {
      {"   ", "alice123", false, "Preencha todos os campos."},
      {"alice", "", false, "Preencha todos os campos."},
      {"\t alice \n", " alice123 ", true, "Usuário ou senha incorretos"},
      {"alice", "wrong", true, "Usuário ou senha incorretos"},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    login.set_error_message("");
    auth::login(context, c.login, c.password);
    if (c.sent) {
      EXPECT_TRUE(login.get_busy());
      ASSERT_TRUE(wait([&] { return !login.get_busy(); }));
    }
    EXPECT_FALSE(login.get_busy());
    const auto sent = requests_to("/api/auth/login");
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.login;
    if (c.sent) {
      auto body = nlohmann::json::parse(sent[0].value("body", "{}"));
      EXPECT_EQ(body.value("login", ""), "alice");
      EXPECT_EQ(body.value("password", ""), c.password);
    }
    EXPECT_EQ(error(), c.shown);
    EXPECT_FALSE(main.state().logged_in());
  }
}

TEST_F(LoginWindowHandlers, ASignInCompletesIntoTheMainWindow) {
  server.clear_requests();
  sign_in("  alice ", "alice123");
  const auto cfg = config();
  ASSERT_TRUE(cfg.auth_user.has_value());
  EXPECT_EQ(cfg.auth_user->username, "alice");
  ASSERT_EQ(cfg.saved_accounts.size(), 1u);
  EXPECT_EQ(cfg.saved_accounts[0].user.username, "alice");
  EXPECT_EQ(main.state().user_name().toStdString(), "alice");
  EXPECT_EQ(error(), "");
  // Alice owns games, none of them the selected one: the selection moves to her first.
  const auto owned = cfg.auth_user->owned_game_ids.value_or(std::vector<std::string>{});
  ASSERT_FALSE(owned.empty());
  EXPECT_EQ(cfg.selected_game_id, owned.front());
  EXPECT_EQ(context.handlers.app_state->with(
                [](hl::AppStateData& d) { return d.selected_game_id.str(); }),
            owned.front());
  // The saved file names the account, without its token (the keyring holds it), once the
  // queued save is written.
  context.handlers.config.saves()->flush();
  const std::string file = halvotest::read_file(config_file());
  EXPECT_NE(file.find("\"alice\""), std::string::npos);
  EXPECT_EQ(file.find(*cfg.auth_token), std::string::npos);
  // Presence runs for the new session.
  EXPECT_TRUE(context.handlers.presence_slot->has_value());
  EXPECT_TRUE(wait([&] { return presence().contains(cfg.auth_user->id); }));
}

// With the loads wired as start-up wires them, a sign-in fetches the account's store catalog,
// inventory, friends and (unless in offline mode) inbox, each with the new session's token.
TEST_F(LoginWindowHandlers, ASignInStartsTheAccountsLoads) {
  auto services = std::make_shared<hl::Services>();
  context.handlers.services = services;
  hl::main::register_social_services(*services, context.handlers, *runtime, {});
  auto inventory = std::make_shared<hl::handlers::inventory::InventoryState>();
  services->store = std::make_shared<hl::handlers::store::StoreWork>(context.handlers, services);
  services->inventory = std::make_shared<hl::handlers::inventory::InventoryWork>(inventory);
  hl::main::set_account_beginnings(*context.handlers.account_scope);
  const struct {
    bool offline;
    std::vector<std::string> authorised;  // each fetched with the session's token
    std::vector<std::string> not_fetched;
  } cases[] = {
      {false, {"/api/inventory/me", "/api/friends", "/api/notifications"}, {}},
      {true, {"/api/inventory/me", "/api/friends"}, {"/api/notifications"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offline);
    // The previous session ends first: its presence connection's status sync, which sets
    // offline mode, must not land after this case has set it.
    if (auto user = config().auth_user) {
      auth::sign_out(context, auth::SignOut::switch_account);
      ASSERT_TRUE(wait([&] { return !presence().contains(user->id); }));
      finish_work_of([] {});
    }
    context.handlers.app_state->with(
        [&](hl::AppStateData& d) { return d.config.offline_mode = c.offline; });
    server.clear_requests();
    finish_work_of([&] { sign_in("alice", "alice123"); });
    const std::string bearer = "Bearer " + *config().auth_token;
    EXPECT_TRUE(wait([&] { return !requests_to("/api/store/catalog").empty(); }));
    for (const auto& path : c.authorised) {
      ASSERT_TRUE(wait([&] { return !requests_to(path).empty(); })) << path;
      EXPECT_EQ(requests_to(path)[0]["headers"].value("authorization", ""), bearer) << path;
    }
    for (const auto& path : c.not_fetched) EXPECT_TRUE(requests_to(path).empty()) << path;
  }
}

TEST_F(LoginWindowHandlers, SignUpSendsTheInviteCodeOnlyWhenGiven) {
  struct Case {
    std::string username;
    std::string email;
    std::string invite;
    bool has_invite;
  } cases[] = {
      {" novato1 ", " novato1@example.com ", "", false},
      {"novato2", "novato2@example.com", "   ", false},
      {"novato3", "novato3@example.com", "HALVO-ALPHA-2024", true},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    main.set_logged_in(false);
    login.set_invite_code(c.invite);
    auth::register_account(context, c.username, c.email, "segredo1");
    ASSERT_TRUE(wait([&] { return !login.get_busy(); })) << c.username;
    ASSERT_TRUE(wait([&] { return main.state().logged_in(); })) << error();
    const auto sent = requests_to("/api/auth/register");
    ASSERT_EQ(sent.size(), 1u);
    auto body = nlohmann::json::parse(sent[0].value("body", "{}"));
    EXPECT_EQ(body.value("username", ""), hl::base::text::trim(c.username));
    EXPECT_EQ(body.value("email", ""), hl::base::text::trim(c.email));
    EXPECT_EQ(body.contains("invite_code"), c.has_invite);
    EXPECT_EQ(config().auth_user->username, hl::base::text::trim(c.username));
  }
  // An unknown invite code is refused with the server's text.
  server.clear_requests();
  main.set_logged_in(false);
  login.set_invite_code("NAO-EXISTE");
  auth::register_account(context, "novato4", "novato4@example.com", "segredo1");
  ASSERT_TRUE(wait([&] { return !login.get_busy(); }));
  EXPECT_EQ(error(), "Código de convite inválido");
  EXPECT_FALSE(main.state().logged_in());
  // A blank field sends nothing.
  server.clear_requests();
  auth::register_account(context, "x", "  ", "segredo1");
  EXPECT_EQ(error(), "Preencha todos os campos.");
  EXPECT_TRUE(requests_to("/api/auth/register").empty());
}

TEST_F(LoginWindowHandlers, ThePickerListsTheSavedAccountsInOrder) {
  sign_in("bruno", "bruno123");
  sign_in("alice", "alice123");
  auth::show_login_window(context);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].username, "bruno");
  EXPECT_EQ(r[0].avatar_letter, "B");
  EXPECT_EQ(r[1].username, "alice");
  EXPECT_EQ(r[1].id, config().saved_accounts[1].user.id);
  EXPECT_TRUE(login.state().has_saved_accounts());
  EXPECT_FALSE(login.state().show_login_form());
  EXPECT_FALSE(login.get_busy());
  EXPECT_EQ(error(), "");

  hl::core::config::LauncherConfig none;
  auth::fill_saved_accounts(login, none);
  EXPECT_FALSE(login.state().has_saved_accounts());
  EXPECT_TRUE(login.state().show_login_form());

  hl::core::config::LauncherConfig letters;
  for (std::string name : {"édson", "zeca", ""}) {
    hl::core::config::SavedAccount account;
    account.user.username = name;
    letters.saved_accounts.push_back(account);
  }
  auto built = auth::saved_account_rows(letters);
  ASSERT_EQ(built.size(), 3u);
  EXPECT_EQ(built[0].avatar_letter, "é");
  EXPECT_EQ(built[1].avatar_letter, "Z");
  EXPECT_EQ(built[2].avatar_letter, "U");
}

TEST_F(LoginWindowHandlers, PickingASavedAccountChecksItsSession) {
  enum class Break { none, revoked, status_503, dropped };
  struct Case {
    Break fault;
    bool signed_in;
    bool login_form;
    std::string shown;
  } cases[] = {
      {Break::none, true, false, ""},
      {Break::revoked, false, true, "Sessão expirada para esta conta. Faça login com sua senha."},
      {Break::status_503, false, false, "Sessão expirada (503 Service Unavailable)"},
      {Break::dropped, false, false, "Não foi possível validar sessão"},
  };
  for (const auto& c : cases) {
    server.clear_faults();
    sign_in("alice", "alice123");
    const std::string id = config().auth_user->id;
    const std::string token = *config().auth_token;
    auth::show_login_window(context);
    main.set_logged_in(false);
    login.set_form_tab(1);
    if (c.fault == Break::revoked)
      server.call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token});
    if (c.fault == Break::status_503)
      server.add_fault({{"path", "/api/users/me"}, {"status", 503}});
    if (c.fault == Break::dropped) server.add_fault({{"path", "/api/users/me"}, {"drop", true}});

    auth::select_saved_account(context, id);
    EXPECT_TRUE(login.get_busy());
    ASSERT_TRUE(wait([&] { return !login.get_busy(); }));
    if (c.signed_in) {
      ASSERT_TRUE(wait([&] { return main.state().logged_in(); }));
      EXPECT_EQ(config().auth_token, token);
      continue;
    }
    EXPECT_EQ(error(), c.shown);
    EXPECT_EQ(login.state().show_login_form(), c.login_form);
    if (c.login_form) {
      EXPECT_EQ(login.state().form_tab(), 0);
    }
    // The picked account is no longer the active session; it stays saved with its token.
    const auto cfg = config();
    EXPECT_FALSE(cfg.auth_token.has_value());
    EXPECT_FALSE(cfg.auth_user.has_value());
    ASSERT_EQ(cfg.saved_accounts.size(), 1u);
    EXPECT_EQ(cfg.saved_accounts[0].token, token);
    EXPECT_FALSE(main.state().logged_in());
  }
}

TEST_F(LoginWindowHandlers, WhileBusyARowClickDoesNothing) {
  sign_in("alice", "alice123");
  const std::string id = config().auth_user->id;
  server.clear_requests();
  login.set_busy(true);
  finish_work_of([&] { auth::select_saved_account(context, id); });
  EXPECT_TRUE(requests_to("/api/users/me").empty());
  // An unknown id changes nothing either.
  login.set_busy(false);
  finish_work_of([&] { auth::select_saved_account(context, "no-such-user"); });
  EXPECT_FALSE(login.get_busy());
  EXPECT_TRUE(requests_to("/api/users/me").empty());
}

TEST_F(LoginWindowHandlers, TheExpiredResetIsTheSameTwiceAndIgnoresAGoneWindow) {
  login.set_form_tab(1);
  login.set_busy(true);
  for (int i = 0; i < 2; ++i) {
    auth::reset_login_after_expired_session(login.as_weak(), "alice");
    EXPECT_FALSE(login.get_busy());
    EXPECT_TRUE(login.state().show_login_form());
    EXPECT_EQ(login.state().form_tab(), 0);
    EXPECT_EQ(error(), "Sessão expirada para esta conta. Faça login com sua senha.");
    EXPECT_EQ(login.state().login_name().toStdString(), "alice");
  }
  hl::ui::Weak<hl::ui::LoginWindow> gone;
  {
    auto other = hl::ui::LoginWindow::create_without_ui();
    gone = other.as_weak();
  }
  auth::reset_login_after_expired_session(gone, "alice");
}

TEST_F(LoginWindowHandlers, RemovingASavedAccountRevokesItsToken) {
  sign_in("bruno", "bruno123");
  const std::string bruno_id = config().auth_user->id;
  const std::string bruno_token = *config().auth_token;
  sign_in("alice", "alice123");
  auth::show_login_window(context);
  server.clear_requests();

  auth::remove_saved_account(context, bruno_id);
  ASSERT_TRUE(wait([&] { return !requests_to("/api/auth/logout").empty(); }));
  const auto logout = requests_to("/api/auth/logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(logout[0]["headers"].value("authorization", ""), "Bearer " + bruno_token);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].username, "alice");
  EXPECT_EQ(config().saved_accounts.size(), 1u);
  // The revoked token no longer opens a session (once the server has handled the logout it
  // recorded on arrival).
  EXPECT_TRUE(wait([&] {
    return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + bruno_token})
               .status == 401;
  }));

  // The active account's removal ends the session; the last removal shows the login form.
  const std::string alice_id = config().auth_user->id;
  auth::remove_saved_account(context, alice_id);
  EXPECT_FALSE(config().auth_user.has_value());
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(login.state().show_login_form());
  EXPECT_FALSE(login.state().has_saved_accounts());
}

// The account picked is removed while the backend still holds its session check: the check's
// answer, valid or refused, does not bring the account back nor sign in with its revoked token.
TEST_F(LoginWindowHandlers, AnAccountRemovedWhileItsCheckRunsStaysRemoved) {
  for (bool revoked : {false, true}) {
    SCOPED_TRACE(revoked);
    sign_in("alice", "alice123");
    const std::string id = config().auth_user->id;
    const std::string token = *config().auth_token;
    auth::sign_out(context, auth::SignOut::switch_account);
    if (revoked) server.call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token});
    // The check's answer waits on the backend until the removal has been made.
    server.add_fault({{"path", "/api/users/me"}, {"latency_ms", 1500}, {"times", 1}});
    server.clear_requests();
    finish_work_of([&] {
      auth::select_saved_account(context, id);
      ASSERT_TRUE(wait([&] { return !requests_to("/api/users/me").empty(); }));
      auth::remove_saved_account(context, id);
    });
    EXPECT_FALSE(login.get_busy());
    const auto cfg = config();
    EXPECT_TRUE(cfg.saved_accounts.empty());
    EXPECT_FALSE(cfg.auth_token.has_value());
    EXPECT_FALSE(cfg.auth_user.has_value());
    EXPECT_FALSE(main.state().logged_in());
    EXPECT_FALSE(context.handlers.presence_slot->has_value());
    EXPECT_EQ(error(), "");
    EXPECT_TRUE(rows().empty());
    server.clear_faults();
  }
}

TEST_F(LoginWindowHandlers, AnAccountWithoutATokenIsRemovedWithoutARequest) {
  context.handlers.app_state->with([](hl::AppStateData& d) {
    hl::core::config::SavedAccount account;
    account.user.id = "u-empty";
    account.user.username = "vazio";
    d.config.saved_accounts.push_back(account);
    return 0;
  });
  server.clear_requests();
  finish_work_of([&] { auth::remove_saved_account(context, "u-empty"); });
  EXPECT_TRUE(config().saved_accounts.empty());
  EXPECT_TRUE(requests_to("/api/auth/logout").empty());
}

// With the windows on screen: the sign-in shows the main window first and hides the login window
// only afterwards, on its short timer.
TEST_F(LoginWindowHandlers, ASignInShowsTheMainWindowBeforeTheLoginWindowHides) {
  auto real_main = hl::ui::MainWindow::create();
  ASSERT_TRUE(real_main.has_value()) << real_main.error().chain();
  context.handlers.main_window = real_main->as_weak();
  context.window->clear();
  auth::show_login_window(context);
  auto shown = context.window->get();
  ASSERT_TRUE(shown.has_value());
  ASSERT_FALSE(shown->is_hidden());
  std::optional<bool> login_hidden_when_main_showed;
  QObject::connect(real_main->window(), &QWindow::visibleChanged, [&](bool visible) {
    if (visible && !login_hidden_when_main_showed)
      login_hidden_when_main_showed = shown->is_hidden();
  });
  auth::login(context, "alice", "alice123");
  ASSERT_TRUE(wait([&] { return real_main->state().logged_in(); }));
  ASSERT_TRUE(wait([&] { return shown->is_hidden(); }));
  ASSERT_TRUE(login_hidden_when_main_showed.has_value());
  EXPECT_FALSE(*login_hidden_when_main_showed);
  EXPECT_FALSE(real_main->is_hidden());
  EXPECT_FALSE(shown->get_busy());
  context.window->clear();
}

// A sign-in right after a switch of account, or a switch right after a sign-in, before the window
// being left has hidden on its short timer: the window that the later one shows stays on screen,
// and only that one.
TEST_F(LoginWindowHandlers, ASwapBackWithinTheSwapDelayKeepsTheLaterWindowOnScreen) {
  ASSERT_NO_FATAL_FAILURE(use_real_windows());
  sign_in("alice", "alice123");
  ASSERT_TRUE(halvotest::ui::flush_delayed_posts(auth::kWindowSwapDelay));
  const auto signed_in = config();
  const std::function<void()> activate = [&] { auth::activate_user_session(context, signed_in); };
  const std::function<void()> switch_out = [&] {
    auth::sign_out(context, auth::SignOut::switch_account);
  };
  struct Case {
    const char* name;
    std::function<void()> first, then;
    bool main_shown;
  } cases[] = {
      {"a sign-in right after a switch", switch_out, activate, true},
      {"a switch right after a sign-in", activate, switch_out, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.first();
    c.then();
    ASSERT_TRUE(halvotest::ui::flush_delayed_posts(auth::kWindowSwapDelay));
    EXPECT_EQ(!main.is_hidden(), c.main_shown);
    EXPECT_EQ(!login.is_hidden(), !c.main_shown);
  }
  context.window->clear();
}

// Closing the login window (its title-bar cross or "SAIR DO LAUNCHER") ends the event loop.
TEST_F(LoginWindowHandlers, ClosingTheLoginWindowQuitsTheLauncher) {
  auto lifecycle = std::make_shared<hl::lifecycle::Lifecycle>();
  hl::lifecycle::LifecycleContext lc;
  lc.main_window = main.as_weak();
  lc.app_state = context.handlers.app_state;
  lc.presence_slot = context.handlers.presence_slot;
  lifecycle->init(lc);
  context.handlers.lifecycle = lifecycle;
  context.window->clear();
  auth::show_login_window(context);
  auto shown = context.window->get();
  ASSERT_TRUE(shown.has_value());
  QTimer::singleShot(0, [&] { shown->state().raise_close(); });
  QTimer::singleShot(15000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(lifecycle->shutdown_requested());
  context.window->clear();
}

// Every way into a session (the login form, the account dialog, a switch to a saved account)
// rebuilds the library for that account and checks its selected game with the new session's
// token. The catalog address answers nothing, so the catalog held stays and the check follows.
TEST_F(LoginWindowHandlers, EverySignInChecksTheSelectedGameWithItsSession) {
  auto catalog = hl::core::content::parse_catalog(R"({"games":[
      {"id":"nebula-drift","name":"Nebula Drift","description":"","platforms":{"windows":{"manifest":"n.json"},"linux":{"manifest":"n.json"}}},
      {"id":"pixel-harvest","name":"Pixel Harvest","description":"","platforms":{"windows":{"manifest":"p.json"},"linux":{"manifest":"p.json"}}}]})");
  ASSERT_TRUE(catalog.has_value()) << catalog.error().chain();
  context.handlers.app_state->with([&](hl::AppStateData& d) {
    d.catalog = *catalog;
    d.config.server_url = "http://127.0.0.1:1";
    d.config.install_dir = home.root() / "games";
    d.config.library_folders = {{home.root() / "games", "Biblioteca", true}};
    return 0;
  });
  auto services = std::make_shared<hl::Services>();
  services->presence = std::make_shared<halvotest::PresenceOnly>(*runtime);
  context.handlers.services = services;
  hl::handlers::library::register_services(*services, context.handlers);
  auth::register_callbacks(main.account(), context);

  // The check of the selected game reached the backend with the token now signed in.
  const auto checked_with_session = [&] {
    const auto cfg = config();
    if (!cfg.auth_token) return false;
    const std::string path =
        "/api/content/" + cfg.selected_game_id + "/" + hl::platform::keys::kContent + "/manifest";
    for (const auto& r : requests_to(path))
      if (r["headers"].value("authorization", "") == "Bearer " + *cfg.auth_token) return true;
    return false;
  };
  const struct {
    const char* how;
    std::function<void()> sign_in;
    std::string user;
    int games;
  } ways[] = {
      {"login form", [&] { auth::login(context, "alice", "alice123"); }, "alice", 2},
      {"account dialog", [&] { main.account().state().raise_login("bruno", "bruno123"); }, "bruno",
       1},
      {"switch to a saved account",
       [&] {
         for (const auto& a : config().saved_accounts)
           if (a.user.username == "alice") auth::select_saved_account(context, a.user.id);
       },
       "alice", 2},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    auth::sign_out(context, auth::SignOut::switch_account);
    server.clear_requests();
    way.sign_in();
    ASSERT_TRUE(wait([&] {
      return main.state().logged_in() && config().auth_user &&
             config().auth_user->username == way.user;
    }));
    EXPECT_TRUE(wait(checked_with_session));
    EXPECT_TRUE(wait([&] { return main.library().state().library_game_count() == way.games; }));
    EXPECT_NE(main.library().state().game_status_title().toStdString(),
              "Nenhum jogo na biblioteca");
  }
}

// With a context, opening makes and shows the window; once the context is gone (its window
// dropped), opening and hiding make no window and show nothing.
TEST_F(LoginWindowHandlers, OpeningWithoutAContextDoesNothing) {
  const auto visible_windows = [] {
    int n = 0;
    for (auto* w : QGuiApplication::topLevelWindows()) n += w->isVisible();
    return n;
  };
  context.window->clear();
  const int before = visible_windows();
  auto owned = std::make_shared<auth::LoginContext>(context);
  const std::weak_ptr<auth::LoginContext> weak = owned;
  auth::open_login_window(weak);
  EXPECT_TRUE(context.window->get().has_value());
  EXPECT_EQ(visible_windows(), before + 1);
  owned->window->clear();
  owned.reset();
  EXPECT_FALSE(context.window->get().has_value());
  EXPECT_EQ(visible_windows(), before);

  auth::open_login_window(weak);
  auth::hide_login_window(weak);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(context.window->get().has_value());
  EXPECT_EQ(visible_windows(), before);
}

}  // namespace
