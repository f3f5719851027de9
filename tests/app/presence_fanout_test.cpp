// The launcher's presence fan-out, fed by direct calls with what the server never sends: the
// friend filter before and after the first sync with its ignore logs, the own status's echo,
// the games' and the bridge's copies in order, and a platform error's toast.
#include "app/presence_fanout.h"

#include "handlers/friends/social_fixture.h"
#include "handlers/friends/state.h"
#include "support/log_capture.h"

namespace friends = halvolauncher::handlers::friends;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class Routing : public Social {};

TEST_F(Routing, OwnPresenceAndForeignInputByDirectCalls) {
  sign_in("alice", "alice123");
  const auto handler = hl::main::make_presence_handler(ctx, GamesSide::subscribers(games));
  friends::FriendsState& s = *ctx.areas->social->friends.get();
  {
    // Before the first sync a friend's notifications are ignored with a debug line.
    halvotest::ScopedEnv level("SPDLOG_LEVEL", "debug");
    halvotest::LogCapture log;
    handler(incoming::PresenceUpdate{kBruno, "bruno", "away", {}, {}});
    handler(incoming::DirectMessage{"m", kBruno, "bruno", "Bruno", "B", kAlice, "oi", ""});
    EXPECT_EQ(log.count("Ignored platform notification received before the friends list loaded"),
              2);
  }
  s.replace_snapshot({});
  // The server's echo of the own status: only "offline" turns offline mode on.
  const struct {
    const char* status;
    bool offline;
  } echoes[] = {{"invisible", false}, {"offline", true}, {"away", false}};
  for (const auto& e : echoes) {
    handler(incoming::PresenceUpdate{kAlice, "alice", e.status, {}, {}});
    EXPECT_TRUE(settle_until([&] { return main->get_presence_status() == e.status; })) << e.status;
    EXPECT_EQ(ctx.app_state->with([](hl::AppStateData& d) { return d.config.offline_mode; }),
              e.offline)
        << e.status;
  }
  // An update without an id is no one's: the filter drops it before any name is compared.
  handler(incoming::PresenceUpdate{"", "ALICE", "online", {}, {}});
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_EQ(main->get_presence_status(), "away");
  // Strangers after the sync: warn log with the reason, and nothing else happens.
  halvotest::LogCapture log;
  handler(incoming::GameInvite{"x", "x", "g", "G", "p2p:x", ""});
  handler(incoming::UserTyping{"x", true});
  EXPECT_FALSE(ctx.areas->social->pending_invite->has_value());
  EXPECT_NE(log.text().find("Ignored platform notification from a non-friend"), std::string::npos);
  EXPECT_NE(log.text().find("game invite"), std::string::npos) << log.text();
  // The SDK server and the bridge see every accepted notification, in order.
  std::vector<std::string> seen;
  games->forwarded = [&](const core::presence::WsServerNotification& n) {
    seen.push_back("sdk " + std::to_string(n.index()));
  };
  games->signalled = [&](const core::presence::WsServerNotification& n) {
    seen.push_back("bridge " + std::to_string(n.index()));
  };
  handler(incoming::Pong{});
  handler(incoming::P2pSignal{"x", "", "s", nullptr});  // a stranger's signal: dropped
  EXPECT_EQ(seen, (std::vector<std::string>{"sdk 10", "bridge 10"}));
  // A platform error becomes its toast.
  handler(incoming::Error{"Sessão encerrada em outro dispositivo"});
  EXPECT_TRUE(settle_until(
      [&] { return notice() == "AVISO DA PLATAFORMA|Sessão encerrada em outro dispositivo|"; }));
}

}  // namespace
