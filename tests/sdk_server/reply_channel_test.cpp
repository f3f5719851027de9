// The reply channel of one game connection, with a receiver that never reads: the bound on the
// queued bytes holds for the line being added, on the channel itself and on a real game
// connection whose game never reads.
#include "sdk_server/reply_channel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "context/app_state.h"
#include "core/auth/records.h"
#include "core/runtime.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "sdk_server/sdk_server.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"

namespace {

using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;

sdk::SharedLine line_of(std::size_t bytes) {
  return std::make_shared<const std::string>(std::string(bytes - 1, 'x') + "\n");
}

std::size_t cost(std::size_t bytes) { return bytes + sdk::kQueuedLineOverhead; }

TEST(ReplyChannel, ALineIsTakenOnlyWhileTheQueueWithItStaysWithinTheBound) {
  constexpr std::size_t kLimit = 4'096;
  struct Case {
    const char* name;
    std::vector<std::size_t> taken;  // line sizes queued first, all within the bound
    std::size_t last;                // then this one
    bool last_taken;
  };
  const std::vector<Case> cases = {
      {"the line fills the room exactly", {1'000, 1'000}, kLimit - 2 * cost(1'000) - 96, true},
      {"the line is one byte more than the room",
       {1'000, 1'000},
       kLimit - 2 * cost(1'000) - 95,
       false},
      {"a small line when the room is smaller than its overhead", {kLimit - 96 - 50}, 10, false},
      {"a line far larger than the room", {100}, 64 * 1024, false},
      {"the first line is taken whatever its size", {}, 64 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int overflows = 0;
    auto channel = sdk::ReplyChannel::create([&] { ++overflows; }, kLimit);
    std::size_t queued = 0;
    for (std::size_t bytes : c.taken) {
      ASSERT_TRUE(channel.sender.send_line(line_of(bytes)));
      queued += cost(bytes);
      ASSERT_EQ(channel.sender.queued_bytes(), queued);
      ASSERT_LE(channel.sender.queued_bytes(), kLimit);
    }
    EXPECT_EQ(channel.sender.send_line(line_of(c.last)), c.last_taken);
    EXPECT_EQ(channel.sender.overflowed(), !c.last_taken);
    EXPECT_EQ(overflows, c.last_taken ? 0 : 1);
    if (c.last_taken) {
      // Nothing was read: the queue holds the lines, within the bound unless the line was alone.
      EXPECT_EQ(channel.sender.queued_bytes(), queued + cost(c.last));
      if (!c.taken.empty()) {
        EXPECT_LE(channel.sender.queued_bytes(), kLimit);
      }
    } else {
      // Cut off at that line: the queue is dropped and every later send fails.
      EXPECT_EQ(channel.sender.queued_bytes(), 0u);
      EXPECT_FALSE(channel.sender.send_line(line_of(10)));
      EXPECT_EQ(overflows, 1);
      std::vector<sdk::SharedLine> lines;
      EXPECT_FALSE(channel.receiver.receive_some(lines, 64 * 1024));
    }
  }
}

// A game connected over the real socket that reads nothing after its welcome, with a bound of
// 256 KiB: pushes queue until the socket is full and the queue reaches the bound, and the push
// that would pass it ends the connection. The lines the server accepted are then the ones the
// game still finds in its socket, the ones the writer held (one batch at most) and a queue of
// exactly what the bound holds: the connection's own bound, not the default one.
TEST(ReplyChannel, AGameThatNeverReadsIsCutOffAtItsConnectionsBound) {
  constexpr std::size_t kLimit = 256 * 1024;
  constexpr std::size_t kWriterBatch = 64 * 1024;
  halvotest::TempDir runtime_dir;
  ::chmod(runtime_dir.path().c_str(), 0700);
  halvotest::ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime_dir.path().c_str()};
  const std::string token(64, 't');
  core::config::LauncherConfig config;
  config.api_url = "http://127.0.0.1:9";
  config.auth_token = "session";
  core::auth::AuthUserInfo user;
  user.id = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
  user.username = "alice";
  config.auth_user = user;
  auto state = make_app_state(config, {}, core::GameId("nebula-drift"));
  state->with([&](AppStateData& d) {
    d.running_game = RunningGame{core::GameId("nebula-drift"), token, "Nebula Drift"};
  });
  core::runtime::Runtime runtime;
  sdk::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceHandle>>>();
  ctx.endpoint = "halvo-test-reply-bound";
  ctx.max_queued_reply_bytes = kLimit;
  auto server = sdk::spawn_thread(ctx);
  ASSERT_TRUE(server->listener);
  struct End {
    sdk::SharedServer server;
    ~End() {
      sdk::end_game_session(server);
      server->listener->shutdown();
    }
  } end{server};

  auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(ctx.endpoint));
  ASSERT_TRUE(stream);
  halvo_sdk::LineReader reader([&](std::span<char> b) { return stream->read_some(b); });
  auto hello = halvo_sdk::write_client_message(halvo_sdk::make_hello(token, "nebula-drift"));
  ASSERT_TRUE(hello && stream->write_all(*hello));
  std::string line;
  ASSERT_EQ(reader.next(line), halvo_sdk::LineStatus::line);
  ASSERT_TRUE(halvo_sdk::read_server_message(line).has_value()) << line;
  auto& shared = *server->state;
  ASSERT_TRUE(halvotest::eventually([&] { return shared.connection_count() == 1; }));

  const halvo_sdk::ServerMessage push = halvo_sdk::server::FriendPresence{
      "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62", "in_game", "pixel-harvest", std::string(200, 'r')};
  const std::size_t line_bytes = sdk::serialize_line(push)->size();
  const std::size_t queue_lines = kLimit / (line_bytes + sdk::kQueuedLineOverhead);
  std::size_t pushes = 0;
  while (shared.connection_count() == 1 && pushes < 100'000) {
    shared.push(push);
    ++pushes;
  }
  ASSERT_EQ(shared.connection_count(), 0u) << pushes << " pushes";
  const std::size_t accepted = pushes - 1;  // the last one passed the bound

  std::size_t read = 0;
  while (reader.next(line) == halvo_sdk::LineStatus::line) {
    auto m = halvo_sdk::read_server_message(line);
    if (m && std::holds_alternative<halvo_sdk::server::FriendPresence>(*m)) ++read;
  }
  ASSERT_GE(accepted, read + queue_lines) << "accepted " << accepted << ", read " << read;
  EXPECT_LE(accepted - read - queue_lines, kWriterBatch / line_bytes + 2)
      << "accepted " << accepted << ", read " << read << ", the bound holds " << queue_lines;
}

}  // namespace
