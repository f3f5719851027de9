#pragma once

// The launcher's friends, chat, inbox and presence handlers in one process against the local
// backend: a HandlerContext as start-up builds it (real runtime, the main window's state without
// QML), signed in as a demo user, and other demo users acting through the same REST and
// WebSocket API.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/presence_link.h"
#include "app/social_wiring.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "core/secrets.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/notification_sink.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace socialtest {

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
using nlohmann::json;
using namespace std::chrono_literals;

inline const std::string kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
inline const std::string kBruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
inline const std::string kCarla = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";

inline core::auth::AuthUserInfo me(const halvotest::DevServer& server, const std::string& token) {
  auto body =
      json::parse(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
  if (body.contains("user")) body = body["user"];
  core::auth::AuthUserInfo user;
  user.id = body["id"];
  user.username = body["username"];
  user.email = body["email"];
  if (body.contains("display_name") && body["display_name"].is_string())
    user.display_name = body["display_name"];
  if (body.contains("account_id") && body["account_id"].is_number())
    user.account_id = body["account_id"];
  return user;
}

// A second demo user on the presence socket.
struct OtherUser {
  explicit OtherUser(halvotest::NotificationSink& s) : sink(s) {}
  std::string token;
  halvotest::NotificationSink& sink;
  std::optional<core::presence::PresenceHandle> presence;
};

// The bridge service with the game it says it hosts.
struct TestBridge final : halvotest::NoBridge {
  std::optional<std::string> hosting;
  std::optional<std::string> net_bridge_current_hosting() override { return hosting; }
};

// The games' and the bridge's side of the presence fan-out in the place of the SDK server and the
// bridge: each accepted notification handed to the test's functions. Set them before the
// notifications flow; the connection's task shares this object.
struct GamesSide {
  using Seen = std::function<void(const core::presence::WsServerNotification&)>;
  Seen forwarded;
  Seen signalled;
  // The two subscribers, in the order start-up subscribes the SDK server and the bridge.
  static std::vector<hl::PresenceSubscriber> subscribers(std::shared_ptr<const GamesSide> side) {
    return {[side](const hl::PresenceEvent& e) {
              if (side->forwarded) side->forwarded(e.notification);
            },
            [side](const hl::PresenceEvent& e) {
              if (side->signalled) side->signalled(e.notification);
            }};
  }
};

class Social : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(
        &runtime, core::config::Store{std::make_shared<core::secrets::Secrets>(nullptr, true)});
    ctx.backend = hl::make_shared_backend(server.base_url());
    sign_out();
    ctx.services = services;
  }
  // Replaces the window-less main window with a shown 1280 x 900 one, the pointer parked at
  // `park` (window coordinates).
  void show_main_window(QPointF park) {
    auto shown = ui::MainWindow::create();
    ASSERT_TRUE(shown.has_value()) << shown.error().chain();
    main.emplace(std::move(*shown));
    ctx.main_window = main->as_weak();
    main->window()->resize(1280, 900);
    main->show();
    ASSERT_TRUE(halvotest::ui::show_and_expose(main->window()));
    halvotest::ui::hover_away(main->window(), park);
  }
  // A new account that sends `target` a friend request; its session token.
  std::string register_and_request(const std::string& name, const std::string& target) {
    auto reply = server.call("POST", "/api/auth/register",
                             json{{"username", name},
                                  {"email", name + "@example.com"},
                                  {"password", name + "pass123"},
                                  {"invite_code", "HALVO-ALPHA-2024"}}
                                 .dump(),
                             {"Content-Type: application/json"});
    EXPECT_EQ(reply.status, 201) << reply.body;
    const std::string t = json::parse(reply.body)["token"];
    EXPECT_EQ(api("POST", "/api/friends/request", t, json{{"target", target}}).status, 201);
    return t;
  }
  void TearDown() override {
    // The handles end their sockets before the server goes.
    others.clear();
    ctx.presence_slot->clear();
    // What the account posted and has not run yet lands nothing: the next case of the process
    // would run it after this case's objects have gone.
    ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  }

  // The configuration of a signed-in user (or nobody) in a fresh AppState.
  void sign_in(const std::string& login, const std::string& password, bool offline = false) {
    token = server.login(login, password);
    user = me(server, token);
    auto cfg = base_config();
    cfg.auth_token = token;
    cfg.auth_user = user;
    cfg.offline_mode = offline;
    replace_state(cfg);
  }
  void sign_out() { replace_state(base_config()); }
  // Handlers keep the AppState they were given: a new session changes it in place.
  void replace_state(const core::config::LauncherConfig& cfg) {
    auto fresh = hl::make_app_state(cfg, catalog, core::GameId());
    if (!ctx.app_state) {
      ctx.app_state = fresh;
      return;
    }
    // Every field but the game jobs owner, which a record keeps for its whole life.
    ctx.app_state->with([&](hl::AppStateData& d) {
      auto& f = fresh->data;
      d.config = std::move(f.config);
      d.catalog = std::move(f.catalog);
      d.catalog_load = f.catalog_load;
      d.selected_game_id = std::move(f.selected_game_id);
      d.persona_status = std::move(f.persona_status);
      d.game_status = std::move(f.game_status);
      d.running_game = std::move(f.running_game);
      d.action_state = f.action_state;
    });
  }

  core::config::LauncherConfig base_config() const {
    auto cfg = core::config::default_config();
    cfg.api_url = server.base_url();
    cfg.own_save_path = dir.path() / "config.json";
    return cfg;
  }

  // The launcher's own presence connection, routed by the launcher's handler.
  void start_presence(const std::string& status = "online") {
    hl::main::register_social_services(*services, ctx, runtime, as_received, fast());
    ctx.presence_slot->set(services->presence->presence_start(server.base_url(), token, status));
  }
  // The main window's friends models and the account's first friends sync, loaded.
  void sync_friends() {
    hl::handlers::friends::ensure_main_models(ctx, main->side_panel());
    hl::handlers::friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  }
  // Alice signed in with presence (once the backend counts her socket) and her friends synced.
  void connect_alice() {
    sign_in("alice", "alice123");
    start_presence();
    ASSERT_TRUE(settle_until([&] {
      return server.call("GET", "/__devserver/presence").body.find(kAlice) != std::string::npos;
    }));
    sync_friends();
  }
  // A chat window without its QML, registered as the friends' conversation window.
  ui::ChatWindow wire_chat_window() {
    auto w = ui::ChatWindow::create_without_ui();
    hl::handlers::friends::register_chat_window(ctx, w);
    ctx.areas->social->friends->chat_window = w;
    return w;
  }
  // A frame the server pushes `count` times to alice's presence socket.
  void push(const json& frame, int count = 1) {
    auto reply = server.call("POST", "/__devserver/presence/flood",
                             json{{"user_id", kAlice}, {"frame", frame}, {"count", count}}.dump(),
                             {"Content-Type: application/json"});
    ASSERT_EQ(reply.status, 204) << reply.body;
  }
  // A direct message from Bruno to alice, as the presence socket pushes it.
  static json message_from_bruno(const std::string& id, const std::string& content) {
    return json{{"type", "direct_message"},
                {"id", id},
                {"sender_id", kBruno},
                {"sender_username", "bruno"},
                {"sender_display_name", "Bruno"},
                {"sender_avatar_letter", "B"},
                {"recipient_id", kAlice},
                {"content", content},
                {"created_at", "2026-01-01T10:00:00Z"}};
  }
  static core::presence::Settings fast() {
    core::presence::Settings s;
    return s;
  }

  OtherUser& other(const std::string& login, const std::string& password,
                   const std::string& status = "online") {
    auto u = std::make_unique<OtherUser>(sinks.emplace_back());
    u->token = server.login(login, password);
    u->presence.emplace(
        core::presence::start(runtime, server.base_url(), u->token, status, u->sink.handler()));
    others.push_back(std::move(u));
    return *others.back();
  }

  halvotest::DevServer::Reply api(const std::string& method, const std::string& path,
                                  const std::string& bearer, const json& body = nullptr) const {
    return server.call(method, path, body.is_null() ? "" : body.dump(),
                       {"Authorization: Bearer " + bearer, "Content-Type: application/json"});
  }

  int requests_to(const std::string& method, const std::string& path) const {
    int n = 0;
    for (const auto& r : server.requests())
      if (r["method"] == method && r["path"] == path) ++n;
    return n;
  }

  // The main window's notice as "title|message|detail".
  std::string notice() const {
    return main->state().notice_title().toStdString() + "|" +
           main->state().notice_message().toStdString() + "|" +
           main->state().notice_detail().toStdString();
  }

  // Long enough for the sanitizer builds, where an 8 MiB frame takes seconds to go through.
  bool settle_until(const std::function<bool()>& done) {
    return halvotest::ui::wait_until(done, 30000);
  }

  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::TempDir dir;
  halvotest::DevServer server;
  // The other users' presence deliveries land here: they outlive the runtime, whose tasks may
  // still hold the last handle and deliver after a test's body has ended.
  std::deque<halvotest::NotificationSink> sinks;
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  core::content::GameCatalog catalog;
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  std::shared_ptr<GamesSide> games = std::make_shared<GamesSide>();
  // What the launcher's presence connection hands each accepted notification to before the
  // areas: the test's games side, unless a test wires the SDK server and the bridge themselves.
  std::vector<hl::PresenceSubscriber> as_received = GamesSide::subscribers(games);
  std::string token;
  core::auth::AuthUserInfo user;
  std::vector<std::unique_ptr<OtherUser>> others;
};

}  // namespace socialtest
