// The community page while the backend cannot be reached, in the shown main window with the
// launcher's friends sync, store catalog load and community handlers against the local backend
// and its fault rules: with the friends list and the store catalog unloaded the page says that
// it could not load them (never an empty friends list), at the default and the minimum window
// size, and its retry loads them again once the backend answers. Until the signed-in account's
// friends list is known the page says that it loads; a sign-out forgets that account's list; the
// retry is reached and pressed with the keyboard.
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/launcher_services.h"
#include "app/social_wiring.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/config/file.h"
#include "core/content/catalog.h"
#include "core/http.h"
#include "core/runtime.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/community/community.h"
#include "handlers/friends/actions.h"
#include "handlers/store/catalog.h"
#include "handlers/store/service.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/community_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
using nlohmann::json;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kFailedTitle = "Não foi possível carregar a comunidade";
constexpr const char* kLoadingTitle = "Carregando comunidade...";

class CommunityOffline : public ::testing::Test {
 protected:
  void TearDown() override { close(); }

  // Start-up of a launcher on `url`, signed in with `token` or signed out: the shown main window
  // on the community page, the social and store services with the community handlers, then the
  // friends sync and the store catalog load that start-up runs. The backend client gives up on
  // a silent request after `stall` without a byte.
  void start(const std::string& url, std::optional<std::string> token,
             std::chrono::seconds stall = 1s) {
    const bool signed_in = token.has_value();
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    main->set_logged_in(signed_in);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    h::hover_away(main->window(), {1000, 20});
    main->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return item("community_page_body") != nullptr; }));

    runtime.emplace(core::runtime::Options{.worker_threads = 2});
    services = std::make_shared<hl::Services>();
    auto cfg = core::config::default_config();
    cfg.api_url = url;
    cfg.own_save_path = dir.path() / "config.json";
    if (signed_in) {
      cfg.auth_token = token;
      cfg.auth_user.emplace();
      cfg.auth_user->username = "alice";
      cfg.auth_user->owned_game_ids = std::vector<std::string>{};
    }
    ctx = hl::HandlerContext();
    ctx.app_state = hl::make_app_state(cfg, core::content::builtin_catalog(), core::GameId());
    ctx.main_window = main->as_weak();
    ctx.runtime = &*runtime;
    core::http::ClientOptions options;
    options.base_url = url;
    options.loopback = true;
    options.stall_time = stall;
    ctx.backend = hl::make_shared_backend(
        std::make_shared<const core::auth::AuthClient>(url, core::http::Client(options)));
    ctx.services = services;
    hl::main::register_social_services(*services, ctx, *runtime, {});
    services->store = std::make_shared<hl::handlers::store::StoreWork>(ctx, services);
    hl::handlers::community::register_callbacks(main->community(), ctx);
    // A sign-in's loads are the account's beginnings, as start-up sets them.
    hl::main::set_account_beginnings(*ctx.account_scope);

    ctx.start_process_work([c = ctx] {
      c.services->store->load_store_catalog(*hl::backend_client(c), {}, c.main_window);
    });
    if (signed_in)
      ctx.start_process_work(
          [c = ctx, url = cfg.api_url] { c.services->friends->friends_sync(url, c.main_window); });
  }
  void close() {
    if (runtime) runtime->shutdown(20s);
    main.reset();
    h::flush_posts();
    runtime.reset();
  }

  QQuickItem* item(const std::string& name) const {
    return h::find_item(main->window(), QString::fromStdString(name));
  }
  // The item of a Loader slot of the page, or null while it is inactive.
  QQuickItem* section(const char* slot) const {
    auto* l = item(slot);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  // Both loads of start-up (or of a retry) have ended in failure.
  bool loads_failed(bool signed_in = true) const {
    const bool friends = !signed_in || main->side_panel().state().friends_load_failed();
    return friends && !main->store().state().store_catalog_error().isEmpty() &&
           !main->community().state().community_reloading();
  }
  QString card_title() const {
    auto* t = item("community_load_state_title");
    return t ? h::text_of(t) : QString();
  }
  int requests_to(const halvotest::DevServer& backend, const std::string& path) const {
    int n = 0;
    for (const auto& r : backend.requests()) n += r["path"] == path;
    return n;
  }

  // The failure's card at the default and the minimum window size: below the header (and the
  // search card or the sign-in prompt), in the page, its texts whole on one line each with every
  // glyph in their font, the hint beside the button; no friends card, no empty friends list.
  void expect_failure_card(bool signed_in = true) {
    EXPECT_EQ(section("community_friends_slot"), nullptr);
    EXPECT_EQ(item("community_friends_empty_message"), nullptr);
    EXPECT_EQ(section("community_games_slot"), nullptr);
    for (QSize size : {QSize(1040, 640), QSize(980, 580)}) {
      SCOPED_TRACE(size.width());
      main->window()->resize(size);
      h::wait_for_size(main->window(), size);
      h::polish();
      QQuickItem* card = section("community_load_state_slot");
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card_title(), QString::fromUtf8(kFailedTitle));
      QQuickItem* title = item("community_load_state_title");
      QQuickItem* hint = item("community_load_description");
      QQuickItem* button = item("community_load_retry");
      QQuickItem* label = item("community_load_retry_label");
      ASSERT_TRUE(title && hint && button && label);
      EXPECT_TRUE(button->isVisible());
      EXPECT_EQ(h::text_of(hint),
                QString::fromUtf8("Verifique sua conexão com a internet e tente novamente."));
      EXPECT_EQ(h::text_of(label), QStringLiteral("TENTAR NOVAMENTE"));
      const QRectF page = h::scene_rect(item("community_scroll"));
      const QRectF box = h::scene_rect(card);
      EXPECT_GE(box.left(), page.left());
      EXPECT_LE(box.right(), page.right());
      EXPECT_LE(box.bottom(), page.bottom());
      const char* above = signed_in ? "find_players_slot" : "community_sign_in_slot";
      ASSERT_NE(section(above), nullptr);
      EXPECT_LE(h::scene_rect(item("community_header")).bottom(),
                h::scene_rect(section(above)).top());
      EXPECT_LE(h::scene_rect(section(above)).bottom(), box.top());
      for (QQuickItem* text : {title, hint, label}) {
        SCOPED_TRACE(h::text_of(text).toStdString());
        const QRectF r = h::scene_rect(text);
        EXPECT_TRUE(box.contains(r));
        EXPECT_LE(text->implicitWidth(), text->width() + 0.5);
        EXPECT_LE(text->implicitHeight(), text->height() + 0.5);
        const QFontMetricsF metrics(text->property("font").value<QFont>());
        for (const QChar ch : h::text_of(text))
          EXPECT_TRUE(metrics.inFont(ch)) << int(ch.unicode());
      }
      const QRectF b = h::scene_rect(button);
      EXPECT_TRUE(box.contains(b));
      EXPECT_LE(h::scene_rect(title).bottom(), std::min(h::scene_rect(hint).top(), b.top()));
      EXPECT_LE(h::scene_rect(hint).right(), b.left());
      EXPECT_TRUE(b.contains(h::scene_rect(label)));
    }
  }

  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::TempDir dir;
  std::optional<core::runtime::Runtime> runtime;
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services;
};

// Each way of not answering, signed in and signed out: the card, never an empty page.
TEST_F(CommunityOffline, AnUnreachableBackendShowsThatTheCommunityCouldNotLoad) {
  struct Case {
    const char* name;
    json rule;  // none: the backend is stopped, its port refuses connections
    bool signed_in = true;
  };
  const Case cases[] = {
      {"connections refused", nullptr},
      {"connections closed unanswered", {{"path", "/api/*"}, {"drop", true}}},
      {"accepted, never answered", {{"path", "/api/*"}, {"hold", true}}},
      {"every call answered 503", {{"path", "/api/*"}, {"status", 503}}},
      {"signed out, never answered", {{"path", "/api/*"}, {"hold", true}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::DevServer backend;
    std::optional<std::string> token;
    if (c.signed_in) token = backend.login("alice", "alice123");
    if (c.rule.is_null())
      backend.stop();
    else
      backend.add_fault(c.rule);
    start(backend.base_url(), token);
    ASSERT_TRUE(h::wait_until([&] { return loads_failed(c.signed_in); }, 30000));
    expect_failure_card(c.signed_in);
    close();
  }
}

// The retry says that it loads while it runs, fails again while the backend stays silent, and
// brings the friends and the games once it answers; the card goes.
TEST_F(CommunityOffline, TheRetryLoadsTheFriendsAndTheGamesOnceTheBackendAnswers) {
  halvotest::DevServer backend;
  const std::string token = backend.login("alice", "alice123");
  backend.add_fault({{"path", "/api/*"}, {"hold", true}});
  start(backend.base_url(), token);
  ASSERT_TRUE(h::wait_until([&] { return loads_failed(); }, 30000));
  h::polish();
  ASSERT_NE(item("community_load_retry"), nullptr);
  const int friends_before = requests_to(backend, "/api/friends");

  // Still silent: the card says it loads, and a second retry meanwhile asks for nothing more.
  h::click(item("community_load_retry"));
  ASSERT_TRUE(main->community().state().community_reloading());
  h::polish();
  EXPECT_EQ(card_title(), QString::fromUtf8(kLoadingTitle));
  EXPECT_FALSE(item("community_load_retry")->isVisible());
  EXPECT_EQ(section("community_friends_slot"), nullptr);
  main->community().state().raise_retry_community_load();
  ASSERT_TRUE(h::wait_until([&] { return loads_failed(); }, 30000));
  h::polish();
  EXPECT_EQ(card_title(), QString::fromUtf8(kFailedTitle));
  EXPECT_EQ(requests_to(backend, "/api/friends"), friends_before + 1);

  // The backend answers again: the click brings alice's two friends and the store's games.
  backend.clear_faults();
  h::click(item("community_load_retry"));
  ASSERT_TRUE(
      h::wait_until([&] { return section("community_load_state_slot") == nullptr; }, 30000));
  EXPECT_FALSE(main->community().state().community_reloading());
  h::polish();
  QQuickItem* friends = section("community_friends_slot");
  ASSERT_NE(friends, nullptr);
  auto rows = h::find_items(friends, QStringLiteral("community_friend_row"));
  rows.removeIf([](QQuickItem* r) { return !r->isVisible(); });
  EXPECT_EQ(rows.size(), 2);
  EXPECT_EQ(item("community_friends_empty_message"), nullptr);
  QQuickItem* games = section("community_games_slot");
  ASSERT_NE(games, nullptr);
  EXPECT_FALSE(h::find_items(games, QStringLiteral("community_game_row")).isEmpty());
}

// Signed out, the retry asks only for the store catalog, whose games then show.
TEST_F(CommunityOffline, SignedOutTheRetryLoadsTheStoreCatalogAlone) {
  halvotest::DevServer backend;
  backend.add_fault({{"path", "/api/*"}, {"status", 503}});
  start(backend.base_url(), std::nullopt);
  ASSERT_TRUE(h::wait_until([&] { return loads_failed(false); }, 30000));
  h::polish();
  backend.clear_faults();
  backend.clear_requests();
  h::click(item("community_load_retry"));
  ASSERT_TRUE(h::wait_until([&] { return section("community_games_slot") != nullptr; }, 30000));
  ASSERT_TRUE(h::wait_until([&] { return section("community_load_state_slot") == nullptr; }));
  EXPECT_NE(section("community_sign_in_slot"), nullptr);
  EXPECT_EQ(requests_to(backend, "/api/store/catalog"), 1);
  EXPECT_EQ(requests_to(backend, "/api/friends"), 0);
}

// Until the first sync of the account has read its friends list the page says that it loads,
// neither "AMIGOS (0)" nor that there are no friends; once read, the friends or the empty line.
TEST_F(CommunityOffline, TheFriendsCardWaitsForTheAccountsFirstSync) {
  struct Case {
    const char* user;
    const char* password;
    int friends;  // alice has two, vitor none
  };
  const Case cases[] = {{"alice", "alice123", 2}, {"vitor", "vitor123", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    halvotest::DevServer backend;
    const std::string token = backend.login(c.user, c.password);
    backend.add_fault({{"path", "/api/friends*"}, {"hold", true}});
    start(backend.base_url(), token, 60s);
    // The catalog is not held: its games show while the friends list is still on its way.
    ASSERT_TRUE(h::wait_until([&] { return section("community_games_slot") != nullptr; }, 30000));
    ASSERT_TRUE(h::wait_until([&] { return requests_to(backend, "/api/friends") == 1; }));
    for (QSize size : {QSize(1040, 640), QSize(980, 580)}) {
      main->window()->resize(size);
      h::wait_for_size(main->window(), size);
      h::polish();
      EXPECT_EQ(card_title(), QString::fromUtf8(kLoadingTitle));
      ASSERT_NE(item("community_load_retry"), nullptr);
      EXPECT_FALSE(item("community_load_retry")->isVisible());
      EXPECT_EQ(section("community_friends_slot"), nullptr);
      EXPECT_EQ(item("community_friends_empty_message"), nullptr);
    }
    h::grab(main->window(), std::string("community_offline_loading_") + c.user);

    backend.clear_faults();
    ASSERT_TRUE(h::wait_until([&] { return section("community_friends_slot") != nullptr; }, 30000));
    h::polish();
    EXPECT_EQ(section("community_load_state_slot"), nullptr);
    auto rows =
        h::find_items(section("community_friends_slot"), QStringLiteral("community_friend_row"));
    rows.removeIf([](QQuickItem* r) { return !r->isVisible(); });
    EXPECT_EQ(rows.size(), c.friends);
    EXPECT_EQ(item("community_friends_empty_message") != nullptr, c.friends == 0);
    close();
  }
}

// Alice signs out, her list read before or arriving only after the sign-out, and bruno signs in
// while the friends calls fail: the page shows the failure's card (the store's games still
// show), none of alice's friends, and the side panel counts none of them.
TEST_F(CommunityOffline, ASignOutForgetsTheFriendsListOfTheAccount) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "alice's list arrives after the sign-out" : "alice's list read first");
    halvotest::DevServer backend;
    const std::string alice = backend.login("alice", "alice123");
    if (late) backend.add_fault({{"path", "/api/friends*"}, {"hold", true}});
    start(backend.base_url(), alice, 60s);
    hl::handlers::auth::LoginContext login;
    login.handlers = ctx;
    hl::handlers::auth::register_callbacks(main->account(), login);
    // The friends' parts of the account end with it, as the side panel's wiring sets them (their
    // beginning is the fixture's, as start-up sets it).
    hl::handlers::friends::set_account_endings(*ctx.account_scope);
    if (late) {
      ASSERT_TRUE(h::wait_until([&] { return requests_to(backend, "/api/friends") == 1; }));
    } else {
      ASSERT_TRUE(
          h::wait_until([&] { return section("community_friends_slot") != nullptr; }, 30000));
      h::polish();
      ASSERT_FALSE(
          h::find_items(main->window()->contentItem(), QStringLiteral("community_friend_row"))
              .isEmpty());
    }

    main->account().state().raise_sign_out();
    // The sign-out hands over to the login window and hides the main window.
    ASSERT_TRUE(h::wait_until([&] { return !main->window()->isVisible(); }));
    ASSERT_FALSE(main->state().logged_in());
    if (late) {
      // Alice's sync ends now, after her sign-out.
      backend.clear_faults();
      ASSERT_TRUE(h::wait_until([&] { return requests_to(backend, "/api/chat/unread") == 1; }));
      ASSERT_TRUE(h::wait_for_work(*runtime, 30000));
      EXPECT_FALSE(main->side_panel().state().friends_loaded());
    }
    backend.add_fault({{"path", "/api/friends*"}, {"status", 503}});
    main->account().state().raise_login("bruno", "bruno123");
    ASSERT_TRUE(h::wait_until([&] { return main->state().logged_in(); }, 30000));
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    EXPECT_TRUE(
        h::wait_until([&] { return main->side_panel().state().friends_load_failed(); }, 30000));
    h::polish();
    EXPECT_EQ(card_title(), QString::fromUtf8(kFailedTitle));
    ASSERT_NE(item("community_load_retry"), nullptr);
    EXPECT_TRUE(item("community_load_retry")->isVisible());
    EXPECT_EQ(section("community_friends_slot"), nullptr);
    EXPECT_EQ(item("community_friends_empty_message"), nullptr);
    EXPECT_TRUE(h::find_items(main->window()->contentItem(), QStringLiteral("community_friend_row"))
                    .isEmpty());
    EXPECT_EQ(main->side_panel().state().friends_count(), 0);
    close();
  }
}

// From the page, Tab reaches "TENTAR NOVAMENTE", which then shows its focus ring; Return, Enter
// and Space each run the retry (one catalog request each).
TEST_F(CommunityOffline, TheKeyboardReachesAndPressesTheRetry) {
  halvotest::DevServer backend;
  backend.add_fault({{"path", "/api/*"}, {"status", 503}});
  start(backend.base_url(), std::nullopt);
  ASSERT_TRUE(h::wait_until([&] { return loads_failed(false); }, 30000));
  for (QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    main->window()->resize(size);
    h::wait_for_size(main->window(), size);
    h::polish();
    QQuickItem* retry = item("community_load_retry");
    ASSERT_NE(retry, nullptr);
    main->window()->contentItem()->forceActiveFocus();
    for (int i = 0; i < 20 && !retry->hasActiveFocus(); ++i)
      QTest::keyClick(main->window(), Qt::Key_Tab);
    ASSERT_TRUE(retry->hasActiveFocus());
    QQuickItem* ring = item("community_load_retry_focus_ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(h::scene_rect(ring).contains(h::scene_rect(retry)));
    EXPECT_TRUE(h::scene_rect(item("community_scroll")).contains(h::scene_rect(ring)));
    h::grab(main->window(), "community_offline_retry_focus_" + std::to_string(size.width()));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      SCOPED_TRACE(int(key));
      backend.clear_requests();
      QTest::keyClick(main->window(), key);
      // The key runs the retry: its catalog load asks again, and fails again.
      ASSERT_TRUE(h::wait_until(
          [&] { return requests_to(backend, "/api/store/catalog") == 1 && loads_failed(false); },
          30000));
      ASSERT_TRUE(h::wait_for_work(*runtime));
      EXPECT_EQ(requests_to(backend, "/api/store/catalog"), 1);
      h::polish();
      // The failure's card comes back; the keyboard's focus goes back to its retry.
      retry = item("community_load_retry");
      ASSERT_NE(retry, nullptr);
      if (!retry->hasActiveFocus()) {
        for (int i = 0; i < 20 && !retry->hasActiveFocus(); ++i)
          QTest::keyClick(main->window(), Qt::Key_Tab);
      }
      ASSERT_TRUE(retry->hasActiveFocus());
    }
  }
}

}  // namespace
