// Presence pushes to the connected games: the real SDK server on a private local socket, eight
// welcomed game connections, one of them stalled (it said hello and reads nothing), seven reading
// every line on threads of their own. A presence thread calls forward_presence_event for 1,000
// friend presence updates; its wall time per push is the figure, best of the rounds. A round ends
// when every reading game has received all of its pushes; the stalled game is replaced by a fresh
// one each round, so every round pushes to eight connections with one stalled.
//   sdk_push_bench   prints the figure, the stalled game's queue and the resident memory, then
//   "sdk_push_bench: ratio <time of 1,000 pushes / a plain loop's time> (target <= 20 ms / that
//   loop alone)", the loop run on a thread of its own in every round; exit 0 when met.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "bench_support.h"
#include "context/app_state.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/server_message.h"
#include "sdk_server/sdk_server.h"

namespace hl = halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace in = halvolauncher::core::presence::incoming;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kConnections = 8;
constexpr int kPushes = 1000;
constexpr int kRounds = 15;
constexpr double kTargetSeconds = 20e-6;
constexpr const char* kGame = "nebula-drift";
const std::string kToken(64, 'a');

std::unique_ptr<halvo_sdk::LocalStream> connect_game(const std::string& endpoint) {
  auto path = halvo_sdk::endpoint_name(endpoint);
  if (!path) return nullptr;
  auto stream = halvo_sdk::LocalStream::connect(*path);
  if (!stream) return nullptr;
  auto game = std::make_unique<halvo_sdk::LocalStream>(std::move(*stream));
  auto hello = halvo_sdk::write_client_message(halvo_sdk::make_hello(kToken, kGame));
  if (!hello || !game->write_all(*hello)) return nullptr;
  return game;
}

// A game that reads every line and counts the presence pushes.
struct ReadingGame {
  std::unique_ptr<halvo_sdk::LocalStream> stream;
  std::atomic<long> presences{0};
  std::thread reader;

  void start() {
    reader = std::thread([this] {
      halvo_sdk::LineReader lines(
          [s = stream.get()](std::span<char> b) { return s->read_some(b); });
      std::string line;
      while (lines.next(line) == halvo_sdk::LineStatus::line)
        if (line.find("\"friend_presence\"") != std::string::npos) ++presences;
    });
  }
  ~ReadingGame() {
    if (stream) stream->shutdown();
    if (reader.joinable()) reader.join();
  }
};

bool wait_for(const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

int main() {
  // A private folder for the endpoint.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("halvo-sdk-push-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  const std::string endpoint = "halvo-bench-sdk";

  hl::core::runtime::Runtime runtime;
  hl::core::config::LauncherConfig config;
  config.api_url = "http://127.0.0.1:1";
  config.auth_token = "token";
  hl::core::auth::AuthUserInfo me;
  me.id = "user-me";
  me.username = "alice";
  config.auth_user = me;
  auto state = hl::make_app_state(config, {}, hl::core::GameId(kGame));
  state->with([](hl::AppStateData& d) {
    d.running_game = hl::RunningGame{
        hl::core::GameId(kGame), kToken, "Nebula Drift", std::nullopt, 0, d.config.auth_token,
        d.config.auth_user};
  });
  sdk::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.presence = std::make_shared<hl::Slot<std::shared_ptr<hl::PresenceChannel>>>();
  ctx.endpoint = endpoint;
  // The games all connect from this one process: let every one of them in, and one more: a
  // connection's slot is given back when its writer thread ends, which can come after the next
  // round's stalled game says hello.
  ctx.max_connections_per_process = kConnections + 1;
  auto server = sdk::spawn_thread(std::move(ctx));
  if (!server->listener) {
    std::fprintf(stderr, "cannot listen on %s\n", endpoint.c_str());
    return 2;
  }
  auto& server_state = *server->state;

  std::vector<std::unique_ptr<ReadingGame>> reading;
  for (int i = 0; i < kConnections - 1; ++i) {
    auto game = std::make_unique<ReadingGame>();
    game->stream = connect_game(endpoint);
    if (!game->stream) return 2;
    game->start();
    reading.push_back(std::move(game));
  }
  if (!wait_for([&] { return server_state.connection_count() == kConnections - 1; })) return 2;
  const double rss_before = halvobench::rss_mib();

  double best = std::numeric_limits<double>::max();
  double best_cpu = std::numeric_limits<double>::max();
  double best_loop = std::numeric_limits<double>::max();
  std::unique_ptr<halvo_sdk::LocalStream> stalled;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    // A fresh stalled game: the last one leaves the list when its connection ends.
    stalled.reset();
    ok = wait_for([&] { return server_state.connection_count() == kConnections - 1; });
    stalled = connect_game(endpoint);
    ok = ok && stalled && wait_for([&] { return server_state.connection_count() == kConnections; });
    if (!ok) break;
    std::vector<long> before;
    for (const auto& g : reading) before.push_back(g->presences.load());

    double seconds = 0, cpu_seconds = 0;
    // The reference on a thread of its own, before the pushes in odd rounds, after in even ones.
    auto reference = [&] {
      std::thread loop([&] { best_loop = std::min(best_loop, halvobench::plain_loop_seconds()); });
      loop.join();
    };
    if (round % 2) reference();
    std::thread presence([&] {
      timespec cpu0{}, cpu1{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
      const auto start = Clock::now();
      for (int k = 0; k < kPushes; ++k) {
        in::PresenceUpdate u{
            "friend-" + std::to_string(k % 100), "friend", "in_game", "pixel-harvest",
            "Fase " + std::to_string(round) + " de um mundo enorme, ainda jogando"};
        sdk::forward_presence_event(server_state, hl::core::presence::WsServerNotification(u));
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count() / kPushes;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
      cpu_seconds = ((cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9) / kPushes;
    });
    presence.join();
    if (round % 2 == 0) reference();
    ok = wait_for([&] {
      for (std::size_t i = 0; i < reading.size(); ++i)
        if (reading[i]->presences.load() < before[i] + kPushes) return false;
      return true;
    });
    if (server_state.connection_count() != kConnections) {
      std::printf("round %d: the stalled game was dropped\n", round);
      ok = false;
    }
    std::printf("round %2d: %.2f us per push (%.2f us CPU)\n", round, seconds * 1e6,
                cpu_seconds * 1e6);
    best = std::min(best, seconds);
    best_cpu = std::min(best_cpu, cpu_seconds);
  }
  const double rss_after = halvobench::rss_mib();
  std::printf(
      "%d connections (1 stalled), %d pushes per round, best of %d rounds: %.2f us per push "
      "on the presence thread (%.2f us CPU)\n",
      kConnections, kPushes, kRounds, best * 1e6, best_cpu * 1e6);
  std::printf("resident memory: %.1f MiB before the rounds, %.1f MiB after\n", rss_before,
              rss_after);
  stalled.reset();
  reading.clear();
  server->listener->shutdown();
  std::filesystem::remove_all(dir);
  std::printf("reference: a plain loop on a thread, best of the rounds %.2f ms\n", best_loop * 1e3);
  // 1,000 pushes against the loop; the former absolute target (20 us per push) over the plain
  // loop alone.
  return halvobench::report_ratio(
      "sdk_push_bench", 1000 * best / best_loop,
      "<=", 1000 * kTargetSeconds / (halvobench::kPlainLoopAloneMs / 1e3), !ok);
}
