#pragma once

// The overlaid game sessions of the app tests, as start-up wires them: the launcher's services,
// the SDK server with its overlay host, alice's presence routed by the launcher's handler and
// bruno, a friend, online on his own channel; a shown main window and the friends window over
// it. The sequences run offscreen (overlay_session_test.cpp) and on a real X server with Qt
// Quick's threaded render loop, as a desktop draws them (overlay_session_desktop_test.cpp).
// Nothing that the sessions' endings post may reach a window or a row model that has gone or
// changed under it (the sanitizer builds find what a plain run does not).

#include <QElapsedTimer>
#include <QQuickWindow>
#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/launcher_services.h"
#include "app/social_wiring.h"
#include "context/app_state.h"
#include "context/backend.h"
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
    // Bound here, not by an earlier test of the process still listening on the endpoint.
    ASSERT_TRUE(sdk->listener);
    built->sdk_server->set(sdk);

    // The side panel's friend list, and alice's presence channel routed by the launcher's
    // handler; bruno, a friend, is online on his own channel and changes his game each round.
    hl::main::register_social_callbacks(*main, ctx);
    ctx.presence_slot->set(
        ctx.services->presence->presence_start(server.base_url(), token, "online"));
    bruno.emplace(core::presence::start(runtime, server.base_url(),
                                        server.login("bruno", "bruno123"), "online",
                                        [](core::presence::WsServerNotification) {}));
  }

  void TearDown() override {
    if (sdk) hl::sdk_server::end_game_session(sdk);
    bruno.reset();
    ctx.presence_slot->clear();
    // The endpoint is free for the next test of the process (a whole run, --gtest_repeat): the
    // server leaves the services' slot, which alice's presence handler holds for as long as its
    // connection's task lasts, and that task may outlive the runtime stopped below. Once the
    // listener is shut down its accept thread lets go of the server, the last hold on it.
    const std::weak_ptr<hl::platform::local_socket::Listener> bound = sdk ? sdk->listener : nullptr;
    if (built) built->sdk_server->clear();
    if (sdk && sdk->listener) sdk->listener->shutdown();
    sdk.reset();
    EXPECT_TRUE(h::wait_until([&] { return bound.expired(); })) << "the endpoint is still held";
    runtime.shutdown(5s);
  }

  friends::FriendsState& friends_state() const { return *ctx.areas->social->friends; }

  // The game ran and its ending reached the library panel.
  bool session_ended() const {
    const bool running =
        ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
    return !running &&
           main->state().library()->game_status_title().toStdString() == gs::kReadyTitle;
  }

  // Starts the test game and waits until it runs; `ipc` is its SDK token.
  void start_game(std::string& ipc) {
    gs::launch_game(
        gs::play_request(core::GameId(kGame), "Jogo Sobreposto", install, "game.bin", 77),
        built->session_host);
    ASSERT_TRUE(h::wait_until([&] {
      return ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
    }));
    ipc = ctx.app_state->with([](hl::AppStateData& d) {
      return d.running_game ? d.running_game->ipc_token : std::string();
    });
  }

  // Rounds of: game start, overlay host start, host end (by itself in the even rounds, with the
  // session in the odd ones), game end, then the friends window shown with its rows, resized as a
  // window manager would, closed and opened again.
  void sessions_then_the_friends_window() {
    ScopedEnv game_sleep("TEST_GAME_SLEEP_MS", "600");
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const bool host_ends_first = round % 2 == 0;
      ScopedEnv host_life("OVERLAY_HOST_SECONDS", host_ends_first ? "0.1" : nullptr);

      std::string ipc;
      ASSERT_NO_FATAL_FAILURE(start_game(ipc));
      // What the server does on the game's request for the overlay UI.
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

  // Rounds of sessions under the friends window, open from the start. While each session ends
  // (the overlay host by itself first, or with the session) the window is, round by round,
  // resized between its default size and its minimum, closed and opened again, or hidden and
  // shown, as bruno's presence keeps changing; after each end it is resized to its minimum and
  // bruno's next presence updates reach its rows, a frame drawn after each.
  void sessions_ending_under_the_friends_window(int rounds) {
    enum class Churn { resize, reopen, hide_and_show };
    ScopedEnv game_sleep("TEST_GAME_SLEEP_MS", "700");
    int updates = 0;
    // bruno's next rich presence; with `reach`, once it has reached the window's row.
    const auto bruno_plays = [&](bool reach) {
      const std::string playing = "Atualização " + std::to_string(++updates);
      core::presence::send_set_presence(*bruno, "in_game", "stonewake", std::nullopt, playing);
      return !reach || h::wait_until([&] {
        if (!friends_state().window_rows) return false;
        for (const auto& row : friends_state().window_rows->rows())
          if (row.username == "bruno") return row.rich_presence == playing;
        return false;
      });
    };
    const auto open = [&] {
      friends::open_friends_window(ctx);
      const ui::FriendsWindow w = *friends_state().friends_window;
      w.show();
      EXPECT_TRUE(h::show_and_expose(w.window()));
      EXPECT_TRUE(
          h::wait_until([&] { return !w.state().loading() && w.state().friend_count() > 0; }));
      return w;
    };
    ui::FriendsWindow w = open();
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Churn churn = std::array{Churn::resize, Churn::resize, Churn::reopen,
                                     Churn::hide_and_show}[static_cast<std::size_t>(round % 4)];
      const bool host_ends_first = round % 2 == 0;
      ScopedEnv host_life("OVERLAY_HOST_SECONDS", host_ends_first ? "0.3" : nullptr);
      std::string ipc;
      ASSERT_NO_FATAL_FAILURE(start_game(ipc));
      auto overlay = hl::sdk_server::spawn_overlay_ui_host(sdk, ipc, kGame);
      ASSERT_TRUE(overlay.has_value()) << overlay.error().chain();
      ASSERT_TRUE(overlay->process);
      int step = 0;
      // The round's churn of the window, step after step, until `done`.
      const auto churn_until = [&](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000) {
          bruno_plays(false);
          switch (churn) {
            case Churn::resize:
              w.window()->resize(step % 2 != 0 ? QSize(340, 600) : QSize(300, 480));
              break;
            case Churn::reopen:
              w.state().raise_close();
              w = open();
              break;
            case Churn::hide_and_show:
              if (step % 2 == 0)
                w.hide();
              else
                w = open();
              break;
          }
          ++step;
          h::process_events();
          if (w.window() != nullptr && w.window()->isVisible()) h::wait_for_frame(w.window());
        }
        return done();
      };
      if (host_ends_first) {
        ASSERT_TRUE(churn_until([&] { return overlay->process->wait_for(0ms).has_value(); }));
      }
      ASSERT_TRUE(churn_until([&] { return session_ended(); }));
      const std::optional<int> status = overlay->process->wait_for(10s);
      ASSERT_TRUE(status.has_value()) << "the session's end ends the overlay host";
      EXPECT_TRUE(*status == 0 || *status == 128 + SIGTERM) << "exit status " << *status;

      if (w.window() == nullptr || !w.window()->isVisible()) w = open();
      w.window()->resize(340, 600);
      h::wait_for_size(w.window(), QSize(340, 600));
      w.window()->resize(300, 480);
      h::wait_for_size(w.window(), QSize(300, 480));
      for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(bruno_plays(true));
        h::wait_for_frame(w.window());
      }
      EXPECT_EQ(friends_state().window_rows->size(),
                static_cast<std::size_t>(w.state().friend_count()));
    }
    w.state().raise_close();
    ASSERT_TRUE(h::flush_posts());
    ASSERT_TRUE(h::wait_for_work(runtime));
  }
};

}  // namespace
