// Presence status choices and a game's start and end, as a friend's session sees them on the
// local backend's "/ws": the reconnect or disconnect command around each publication, the
// selected and the effective status in the main window, and the saved configuration.
#include <algorithm>
#include <mutex>

#include "app/session_host.h"
#include "handlers/frame/main_menu.h"
#include "social_fixture.h"

namespace frame = halvolauncher::handlers::frame;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class Status : public Social {};

TEST_F(Status, ChoicesAsAFriendSeesThem) {
  sign_in("alice", "alice123");
  // The server's echoes of alice's own status, as her connection receives them. The connection's
  // thread may still deliver one after this test's frame is gone: the list is shared with it.
  struct Echoes {
    std::mutex mutex;
    std::vector<std::string> seen;
  };
  auto echoes = std::make_shared<Echoes>();
  games->forwarded = [echoes](const core::presence::WsServerNotification& n) {
    if (auto* u = std::get_if<incoming::PresenceUpdate>(&n); u && u->user_id == kAlice) {
      std::lock_guard lock(echoes->mutex);
      echoes->seen.push_back(u->status);
    }
  };
  const auto echoed = [echoes](const std::string& status) {
    std::lock_guard lock(echoes->mutex);
    return std::find(echoes->seen.begin(), echoes->seen.end(), status) != echoes->seen.end();
  };
  auto& bruno = other("bruno", "bruno123");
  ASSERT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(5s));
  start_presence();
  const auto alice_is = [&](const std::string& status) {
    return [status](const incoming::PresenceUpdate& u) {
      return u.user_id == kAlice && u.status == status;
    };
  };
  ASSERT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(5s, alice_is("online")));
  const struct {
    const char* choice;
    bool offline;
    const char* saved;      // the configuration's persona_status
    const char* effective;  // presence_status
    const char* seen;       // what bruno's session sees
  } cases[] = {
      {"away", false, "away", "away", "away"},
      {"invisible", false, "invisible", "invisible", "offline"},
      {"offline", true, "invisible", "offline", "offline"},
      {"online", false, "online", "online", "online"},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(echoes->mutex);
      echoes->seen.clear();
    }
    frame::change_status(*main, ctx, c.choice);
    // The state changes at once (an echo of an earlier choice may still be on its way).
    const auto [offline, saved, selected] = ctx.app_state->with([](hl::AppStateData& d) {
      return std::tuple{d.config.offline_mode, d.config.persona_status, d.persona_status};
    });
    EXPECT_EQ(offline, c.offline) << c.choice;
    EXPECT_EQ(saved, c.saved) << c.choice;
    EXPECT_EQ(selected, c.choice) << c.choice;
    // Each choice's own echo is handled before the next choice ("offline" has none).
    if (std::string(c.choice) != "offline") {
      EXPECT_TRUE(halvotest::eventually([&] { return echoed(c.choice); })) << c.choice;
    }
    EXPECT_TRUE(settle_until([&] {
      return main->get_presence_status() == c.effective && main->get_presence_choice() == c.choice;
    })) << c.choice;
    EXPECT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(5s, alice_is(c.seen))) << c.choice;
  }
}

TEST_F(Status, AGamesStartAndEndRepublishPresence) {
  sign_in("alice", "alice123");
  auto& bruno = other("bruno", "bruno123");
  ASSERT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(5s));
  start_presence();
  auto host = hl::main::make_session_host(ctx);
  ctx.app_state->with([](hl::AppStateData& d) {
    d.persona_status = "online";
    d.running_game = hl::RunningGame{core::GameId("stonewake"), "token", "Stonewake Saga"};
  });
  host->sync_presence();
  // (The connection may come up with the status alone; the publication carries the game.)
  auto playing = bruno.sink.wait_for<incoming::PresenceUpdate>(5s, [](const auto& u) {
    return u.user_id == kAlice && u.status == "in_game" && u.current_game_id;
  });
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->current_game_id, "stonewake");
  EXPECT_EQ(playing->rich_presence, "Jogando Stonewake Saga");
  EXPECT_TRUE(settle_until([&] { return main->get_presence_status() == "in_game"; }));
  // A game launched under another account, still running after the switch to alice, is not
  // hers: her presence shows no game.
  while (bruno.sink.wait_for<incoming::PresenceUpdate>(0ms)) {
  }
  ctx.app_state->with([](hl::AppStateData& d) {
    core::auth::AuthUserInfo carla;
    carla.id = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";
    carla.username = "carla";
    d.running_game->user = carla;
  });
  host->sync_presence();
  auto not_playing = bruno.sink.wait_for<incoming::PresenceUpdate>(
      5s, [](const auto& u) { return u.user_id == kAlice; });
  ASSERT_TRUE(not_playing);
  EXPECT_EQ(not_playing->status, "online");
  EXPECT_FALSE(not_playing->current_game_id);
  EXPECT_TRUE(settle_until([&] { return main->get_presence_status() == "online"; }));
  ctx.app_state->with([](hl::AppStateData& d) {
    d.running_game->user.reset();
    d.running_game->title = "Stonewake Saga";
  });
  host->sync_presence();
  EXPECT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(
      5s, [](const auto& u) { return u.user_id == kAlice && u.status == "in_game"; }));
  ctx.app_state->with([](hl::AppStateData& d) { d.running_game.reset(); });
  host->sync_presence();
  EXPECT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(
      5s, [](const auto& u) { return u.user_id == kAlice && u.status == "online"; }));
}

}  // namespace
