// The reply channel of one game connection, with a receiver that never reads: the bound on the
// queued bytes holds for the line being added, on the channel itself and on a real game
// connection whose game never reads. The lines themselves stay within what a game reads.
#include "sdk_server/reply_channel.h"

#include <iterator>
#include <map>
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
#include "sdk_server/line_fit.h"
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

// A line longer than a game reads would make the game drop the connection: such a message is
// not written at all.
TEST(ReplyLine, AMessageLongerThanOneLineIsNotWritten) {
  namespace sm = halvo_sdk::server;
  const std::size_t empty = sdk::serialize_line(sm::Error{1, ""})->size();
  const std::string exact(halvo_sdk::kMaxLineBytes - empty, 'x');
  const auto line = sdk::serialize_line(sm::Error{1, exact});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size(), halvo_sdk::kMaxLineBytes);
  EXPECT_FALSE(sdk::serialize_line(sm::Error{1, exact + "x"}));
}

std::size_t line_size(const halvo_sdk::ServerMessage& m) {
  return halvo_sdk::write_server_message(m).value().size();
}

// The stats answers' lists past one line: the first statistics (in name order) and the first
// achievement names, as many of each as fit; the achievements a store unlocked, the first that
// fit. One more entry would not fit. A reply within one line is left as it is.
TEST(ReplyLine, StatsAnswersPastOneLineKeepTheirFirstEntriesThatFit) {
  namespace sm = halvo_sdk::server;
  const auto name = [](int i) { return std::to_string(1000 + i) + std::string(300, 'n'); };
  sm::Stats stats{1, {}, {}};
  for (int i = 0; i < 400; ++i) {
    stats.stats[name(i)] = i;
    stats.achievements.push_back(name(i));
  }
  halvo_sdk::ServerMessage message = stats;
  auto cut = sdk::fit_to_line(message);
  ASSERT_TRUE(cut);
  const auto& kept = std::get<sm::Stats>(message);
  const std::size_t n = kept.achievements.size();
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, 400u);
  EXPECT_EQ(cut->reply, "stats");
  EXPECT_EQ(cut->kept, 2 * n);
  EXPECT_EQ(cut->total, 800u);
  EXPECT_EQ(kept.achievements,
            std::vector<std::string>(stats.achievements.begin(), stats.achievements.begin() + n));
  using Stats = std::map<std::string, double>;
  EXPECT_EQ(kept.stats, Stats(stats.stats.begin(), std::next(stats.stats.begin(), n)));
  EXPECT_LE(line_size(message), halvo_sdk::kMaxLineBytes);
  sm::Stats one_more = kept;
  one_more.stats.emplace(name(n), n);
  one_more.achievements.push_back(name(n));
  EXPECT_GT(line_size(one_more), halvo_sdk::kMaxLineBytes);

  sm::StatsStored stored{2, {}};
  for (int i = 0; i < 200; ++i)
    stored.unlocked.push_back({name(i), std::string(128, 'd'), std::string(400, 'e'),
                               "http://127.0.0.1/api/achievement-icons/" + name(i)});
  message = stored;
  cut = sdk::fit_to_line(message);
  ASSERT_TRUE(cut);
  const auto& unlocked = std::get<sm::StatsStored>(message).unlocked;
  ASSERT_GT(unlocked.size(), 0u);
  ASSERT_LT(unlocked.size(), 200u);
  EXPECT_EQ(cut->kept, unlocked.size());
  EXPECT_EQ(unlocked, std::vector<halvo_sdk::SdkAchievement>(
                          stored.unlocked.begin(), stored.unlocked.begin() + unlocked.size()));
  EXPECT_LE(line_size(message), halvo_sdk::kMaxLineBytes);
  sm::StatsStored one_more_stored = std::get<sm::StatsStored>(message);
  one_more_stored.unlocked.push_back(stored.unlocked[unlocked.size()]);
  EXPECT_GT(line_size(one_more_stored), halvo_sdk::kMaxLineBytes);

  stored.unlocked.resize(3);
  message = stored;
  EXPECT_FALSE(sdk::fit_to_line(message));
  EXPECT_EQ(message, halvo_sdk::ServerMessage(stored));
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
    d.running_game = RunningGame{core::GameId("nebula-drift"),
                                 token,
                                 "Nebula Drift",
                                 {},
                                 0,
                                 d.config.auth_token,
                                 d.config.auth_user};
  });
  core::runtime::Runtime runtime;
  sdk::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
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
