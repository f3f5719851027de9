// The overlaid game sessions with the friends window, offscreen (tests/app/overlay_session.h).
#include "app/overlay_session.h"

#include "handlers/auth/account_dialog.h"

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

TEST_F(OverlaySessions, TheFriendsWindowOutlivesRoundsOfOverlaidSessions) {
  sessions_then_the_friends_window();
}

TEST_F(OverlaySessions, TheOpenFriendsWindowOutlivesTheSessionsEndings) {
  sessions_ending_under_the_friends_window(4);
}

// "Encerrar sessão" while alice's game runs with its overlay host up, through the launcher's own
// handler and services: the host (the launcher in its overlay mode, showing alice's friends)
// ends at once and no new one starts, while the game goes on under her session, which is
// revoked on the backend only after the game has ended.
TEST_F(OverlaySessions, ASignOutEndsTheOverlayHostAndRevokesOnlyAfterTheGame) {
  const fs::path end = home.root() / "end-of-game";
  ScopedEnv until("TEST_GAME_UNTIL_FILE", end.c_str());
  std::string ipc;
  ASSERT_NO_FATAL_FAILURE(start_game(ipc));
  auto overlay = hl::sdk_server::spawn_overlay_ui_host(sdk, ipc, kGame);
  ASSERT_TRUE(overlay.has_value()) << overlay.error().chain();
  ASSERT_TRUE(overlay->process);
  ASSERT_FALSE(overlay->process->wait_for(0ms).has_value());
  const std::vector<std::string> bearer = {"Authorization: Bearer " + token};
  server.clear_requests();

  hl::handlers::auth::sign_out(*built->login, hl::handlers::auth::SignOut::this_device);
  EXPECT_TRUE(overlay->process->wait_for(10s).has_value()) << "the overlay host went on";
  auto again = hl::sdk_server::spawn_overlay_ui_host(sdk, ipc, kGame);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message(), hl::sdk_server::kOverlayAccountGone);
  EXPECT_EQ(main->state().notice_title().toStdString(), gs::kAccountHeldTitle);
  EXPECT_EQ(server.call("GET", "/api/users/me", "", bearer).status, 200);

  halvotest::write_file(end, "");
  ASSERT_TRUE(h::wait_until([&] { return session_ended(); }, 30000));
  auto logouts = [&] {
    int n = 0;
    for (const auto& r : server.requests()) n += r.value("path", "") == "/api/auth/logout";
    return n;
  };
  ASSERT_TRUE(h::wait_until([&] { return logouts() == 1; }, 30000));
  EXPECT_EQ(server.call("GET", "/api/users/me", "", bearer).status, 401);
}

}  // namespace
