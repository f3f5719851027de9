// Game sessions with the overlay UI host, as start-up wires them, followed by the friends window:
// the game starts, the SDK server starts the overlay host for it, the host ends (by itself or
// with the session), the game ends, then the friends window (over a shown main window) is
// opened, resized by the window system's request to its minimum, closed and opened again, round
// after round. Nothing that the sessions' endings post may reach a window or a row model that
// has gone or changed under it (the sanitizer builds find what a plain run does not).
#include <QQuickWindow>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/launcher_services.h"
#include "app/social_wiring.h"
#include "context/app_state.h"
#include "core/config/store.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "game_session/session.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "lifecycle/lifecycle.h"
#include "sdk_server/sdk_server.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace gs = halvolauncher::game_session;
namespace core = halvolauncher::core;
namespace friends = halvolauncher::handlers::friends;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using nlohmann::json;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kGame = "overlaid";

core::auth::AuthUserInfo me(const halvotest::DevServer& server, const std::string& token) {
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

class OverlaySessions : public ::testing::Test {
 protected:
  halvotest::TempHome home;
  ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  std::unique_ptr<halvotest::LogCapture> log = std::make_unique<halvotest::LogCapture>();
  halvotest::DevServer server;
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::optional<hl::main::LauncherServices> built;
  hl::sdk_server::SharedServer sdk;
  fs::path install = home.root() / "library" / kGame;
  std::string token;
  std::optional<core::presence::PresenceHandle> bruno;

  void SetUp() override {
    fs::create_directories(install);
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "game.bin");
    auto shown = ui::MainWindow::create();
    ASSERT_TRUE(shown.has_value()) << shown.error().chain();
    main.emplace(std::move(*shown));
    main->window()->resize(980, 580);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    ctx.lifecycle = std::make_shared<hl::lifecycle::Lifecycle>();
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(&runtime, core::config::store_from_environment());
    ctx.backend = hl::make_shared_backend(server.base_url());

    auto cfg = core::config::default_config();
    cfg.api_url = server.base_url();
    token = server.login("alice", "alice123");
    cfg.auth_token = token;
    cfg.auth_user = me(server, token);
    core::content::GameCatalog catalog;
    core::content::GameEntry entry;
    entry.id = kGame;
    entry.name = "Jogo Sobreposto";
    entry.app_id = 77;
    catalog.games.push_back(entry);
    ctx.app_state = hl::make_app_state(std::move(cfg), std::move(catalog), core::GameId(kGame));
    built.emplace(hl::main::make_launcher_services(ctx, runtime));

    // The SDK server as start-up starts it. The overlay host is the launcher's own in its
    // overlay mode (it connects back to the SDK server and asks for the friends), or, while
    // $OVERLAY_HOST_SECONDS is set, a shell that ends by itself after that time.
    hl::sdk_server::SdkServerContext sdk_ctx;
    sdk_ctx.runtime = &runtime;
    sdk_ctx.state = ctx.app_state;
    sdk_ctx.presence = ctx.presence_slot;
    sdk_ctx.main = ctx.main_window;
    sdk_ctx.backend = ctx.backend;
    sdk_ctx.overlay_program = "/bin/sh";
    sdk_ctx.overlay_args = {
        "-c",
        "if [ -n \"${OVERLAY_HOST_SECONDS:-}\" ]; then exec sleep \"$OVERLAY_HOST_SECONDS\"; "
        "else exec \"$0\" --overlay-ui-host; fi",
        (fs::path(HALVO_BIN_DIR) / "halvolauncher").string()};
    sdk = hl::sdk_server::spawn_thread(std::move(sdk_ctx));
    built->sdk_server->set(sdk);

    // The side panel's friend list, and alice's presence channel routed by the launcher's
    // handler; bruno, a friend, is online on his own channel and changes his game each round.
    hl::main::register_social_callbacks(*main, ctx);
    ctx.presence_slot->set(
        ctx.services->social->presence_start(server.base_url(), token, "online"));
    bruno.emplace(core::presence::start(runtime, server.base_url(),
                                        server.login("bruno", "bruno123"), "online",
                                        [](core::presence::WsServerNotification) {}));
  }

  void TearDown() override {
    if (sdk) hl::sdk_server::end_game_session(sdk);
    bruno.reset();
    ctx.presence_slot->clear();
    runtime.shutdown(5s);
  }

  friends::FriendsState& friends_state() const { return *ctx.services->social_state->friends; }

  // The game ran and its ending reached the library panel.
  bool session_ended() const {
    const bool running =
        ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
    return !running &&
           main->state().library()->game_status_title().toStdString() == gs::kReadyTitle;
  }
};

// Rounds of: game start, overlay host start, host end (by itself in the even rounds, with the
// session in the odd ones), game end, then the friends window shown with its rows, resized as a
// window manager would, closed and opened again.
TEST_F(OverlaySessions, TheFriendsWindowOutlivesRoundsOfOverlaidSessions) {
  ScopedEnv game_sleep("TEST_GAME_SLEEP_MS", "600");
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool host_ends_first = round % 2 == 0;
    ScopedEnv host_life("OVERLAY_HOST_SECONDS", host_ends_first ? "0.1" : nullptr);

    gs::launch_game(
        gs::play_request(core::GameId(kGame), "Jogo Sobreposto", install, "game.bin", 77),
        built->session_host);
    ASSERT_TRUE(h::wait_until([&] {
      return ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
    }));
    // What the server does on the game's request for the overlay UI.
    const auto ipc = ctx.app_state->with([](hl::AppStateData& d) {
      return d.running_game ? d.running_game->ipc_token : std::string();
    });
    core::presence::send_set_presence(*bruno, "in_game", "stonewake", std::nullopt,
                                      "Rodada " + std::to_string(round));
    auto overlay = hl::sdk_server::spawn_overlay_ui_host(sdk, ipc, kGame);
    ASSERT_TRUE(overlay.has_value()) << overlay.error().chain();
    ASSERT_TRUE(overlay->process);
    if (host_ends_first) {
      ASSERT_TRUE(overlay->process->wait_for(10s));
    }

    ASSERT_TRUE(h::wait_until([&] { return session_ended(); }, 30000));
    core::presence::send_set_presence(*bruno, "online", std::nullopt, std::nullopt, std::nullopt);
    // The session's end ends the overlay host: it exits cleanly (no crash, no sanitizer
    // report), or by the termination signal itself when that came before its handler was set.
    const std::optional<int> status = overlay->process->wait_for(10s);
    ASSERT_TRUE(status.has_value()) << "the session's end ends the overlay host";
    EXPECT_TRUE(*status == 0 || *status == 128 + SIGTERM) << "exit status " << *status;

    friends::open_friends_window(ctx);
    ASSERT_TRUE(friends_state().friends_window.has_value());
    const ui::FriendsWindow w = *friends_state().friends_window;
    w.show();
    ASSERT_TRUE(h::show_and_expose(w.window()));
    ASSERT_TRUE(
        h::wait_until([&] { return !w.state().loading() && w.state().friend_count() > 0; }));
    // The window at its default size, then the window manager's request for its minimum.
    w.window()->resize(340, 600);
    h::wait_for_size(w.window(), QSize(340, 600));
    w.window()->resize(300, 480);
    h::wait_for_size(w.window(), QSize(300, 480));
    ASSERT_TRUE(h::wait_for_work(runtime));
    ASSERT_TRUE(h::flush_posts());
    h::wait_for_frame(w.window());
    // A friend's presence reaches the resized window's row.
    const std::string playing = "Depois da rodada " + std::to_string(round);
    core::presence::send_set_presence(*bruno, "in_game", "stonewake", std::nullopt, playing);
    EXPECT_TRUE(h::wait_until([&] {
      for (const auto& row : friends_state().window_rows->rows())
        if (row.username == "bruno") return row.rich_presence == playing;
      return false;
    }));
    EXPECT_EQ(friends_state().window_rows->size(),
              static_cast<std::size_t>(w.state().friend_count()));

    w.state().raise_close();
    EXPECT_FALSE(friends_state().open_window().has_value());
    ASSERT_TRUE(h::flush_posts());
    ASSERT_TRUE(h::wait_for_work(runtime));
  }
}

}  // namespace
