// One game flooding the SDK server: the real server on a private local socket, the real
// devserver behind its requests, the real main window offscreen for the show requests.
//   - show flood: 2,000 show_profile and 100,000 show_launcher lines while the UI thread runs;
//     the UI thread's longest stall (a 1 ms timer's longest gap) and the UI posts that ran;
//   - request flood: 100,000 get_profile lines (one target, then all different) and 5,000
//     invite_friend lines, the backend answering in 50 ms; the most threads of the process, the
//     backend requests while the game is connected and in the two seconds after it has gone;
//   - connection flood: another process connecting in a loop, keeping 300; the game's hello sent
//     5, 20 and 100 ms after it connects, ten times each; how many were welcomed;
//   - 300 welcomed connections tried with the token: the threads of the process.
//   sdk_flood_bench   prints the figures, then
//   "sdk_flood_bench: ratio <longest UI stall / an idle 1 ms timer's longest gap> (target <=
//   50 ms / that gap alone)"; exit 0 when met. The idle timer runs before, between and after the
//   show floods, the best of the three is the reference.
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bench_window.h"
#include "context/app_state.h"
#include "core/auth/client.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "sdk_server/sdk_server.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/sdk_host.h"
#include "support/temp_dir.h"

namespace hl = halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace cm = halvo_sdk::client;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr const char* kGame = "nebula-drift";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kEndpoint = "halvo-bench-sdk-flood";
const std::string kToken(64, 'a');
constexpr double kTargetStallMs = 50;  // the former absolute target, over the idle gap alone

std::size_t thread_count() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// The main window's restore, as the benchmark counts it.
struct RestoreHost final : halvotest::PlainSdkHost {
  explicit RestoreHost(std::function<void()> on_restore) : on_restore(std::move(on_restore)) {}
  void restore() const override { on_restore(); }
  std::function<void()> on_restore;
};

// The most threads seen while it lives, sampled every millisecond.
class ThreadPeak {
 public:
  ThreadPeak()
      : sampler_([this] {
          while (!stop_) {
            peak_ = std::max(peak_.load(), thread_count());
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~ThreadPeak() { stop(); }
  std::size_t stop() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_ - 1;  // the sampler itself
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> peak_{0};
  std::thread sampler_;
};

std::string line_of(const halvo_sdk::ClientMessage& m) {
  return halvo_sdk::write_client_message(m).value();
}

// A game's connection: lines out, a reader thread that drops what comes until the pong count
// reaches what is awaited.
class Game {
 public:
  static std::unique_ptr<Game> connect(const std::string& endpoint) {
    auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(endpoint));
    if (!stream) return nullptr;
    auto game = std::unique_ptr<Game>(new Game(std::move(*stream)));
    if (!game->stream_.write_all(line_of(halvo_sdk::make_hello(kToken, kGame)))) return nullptr;
    game->reader_ = std::thread([g = game.get()] {
      halvo_sdk::LineReader lines([g](std::span<char> b) { return g->stream_.read_some(b); });
      std::string line;
      while (lines.next(line) == halvo_sdk::LineStatus::line)
        if (line.find("\"pong\"") != std::string::npos) ++g->pongs_;
    });
    return game;
  }
  ~Game() {
    stream_.shutdown();
    if (reader_.joinable()) reader_.join();
  }
  bool write(const std::string& bytes) { return stream_.write_all(bytes); }
  // Every line written before has been dispatched.
  bool sync() {
    const long want = pongs_ + 1;
    if (!write(line_of(cm::Ping{}))) return false;
    const auto until = Clock::now() + 120s;
    while (pongs_ < want && Clock::now() < until) std::this_thread::sleep_for(1ms);
    return pongs_ >= want;
  }

 private:
  explicit Game(halvo_sdk::LocalStream s) : stream_(std::move(s)) {}
  halvo_sdk::LocalStream stream_;
  std::atomic<long> pongs_{0};
  std::thread reader_;
};

int requests_to(const halvotest::DevServer& server, const std::string& method,
                const std::string& prefix) {
  int n = 0;
  for (const auto& r : server.requests())
    n += r.at("method") == method && r.at("path").get<std::string>().starts_with(prefix);
  return n;
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// ---- the show flood, on the UI thread --------------------------------------------------------

struct ShowFigures {
  double longest_stall_ms = 0;
  int restores = 0;
  int opened = 0;
};

ShowFigures show_flood(const sdk::SharedServer& server, int& restores, int& opened,
                       const std::vector<halvo_sdk::ClientMessage>& lines) {
  restores = 0;
  opened = 0;
  std::string batch;
  for (const auto& m : lines) batch += line_of(m);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    auto game = Game::connect(kEndpoint);
    if (game && game->write(batch)) game->sync();
    done = true;
  });
  // The UI thread runs its loop; the timer's longest gap is its longest stall.
  double longest = 0;
  auto last = Clock::now();
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  tick.start();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // What was posted meanwhile runs.
  const auto until = Clock::now() + 200ms;
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  tick.stop();
  writer.join();
  (void)server;
  return {longest, restores, opened};
}

// ---- the request flood -----------------------------------------------------------------------

void request_flood(const char* name, halvotest::DevServer& devserver,
                   const std::vector<halvo_sdk::ClientMessage>& lines, const std::string& method,
                   const std::string& path) {
  devserver.clear_requests();
  const std::size_t before = thread_count();
  ThreadPeak peak;
  int during = 0;
  {
    auto game = Game::connect(kEndpoint);
    if (!game) return void(std::printf("%s: cannot connect\n", name));
    std::string batch;
    for (const auto& m : lines) batch += line_of(m);
    const auto start = Clock::now();
    game->write(batch);
    game->sync();
    // The jobs the game started run out while it stays.
    std::this_thread::sleep_for(1s);
    during = requests_to(devserver, method, path);
    std::printf("%s: %zu lines dispatched in %.0f ms\n", name, lines.size(),
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::this_thread::sleep_for(2s);
  const int after = requests_to(devserver, method, path) - during;
  std::printf(
      "%s: threads %zu before, %zu at most, %zu after; %s %s requests %d while "
      "connected, %d after it left\n",
      name, before, peak.stop(), thread_count(), method.c_str(), path.c_str(), during, after);
}

// ---- the connection flood --------------------------------------------------------------------

std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string text;
  char byte;
  pollfd p{fd, POLLIN, 0};
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) != 1) continue;
    if (::recv(fd, &byte, 1, 0) != 1) return std::nullopt;
    if (byte == '\n') return text;
    text += byte;
  }
  return std::nullopt;
}

void connection_flood(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* opened = new (shared) std::atomic<long>(0);
  const pid_t flooder = halvotest::fork_child([&]() -> int {
    constexpr std::size_t kKept = 300;
    int open[kKept];
    for (std::size_t n = 0;; ++n) {
      if (n >= kKept) ::close(open[n % kKept]);
      open[n % kKept] = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(open[n % kKept], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        opened->fetch_add(1);
    }
  });
  std::this_thread::sleep_for(300ms);
  const std::string hello = line_of(halvo_sdk::make_hello(kToken, kGame));
  const long opened_before = opened->load();
  const auto start = Clock::now();
  for (const auto delay : {5ms, 20ms, 100ms}) {
    int welcomed = 0;
    for (int i = 0; i < 10; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        std::this_thread::sleep_for(delay);
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(hello.size())) {
          auto reply = read_line(fd, 5s);
          welcomed += reply && reply->find("\"welcome\"") != std::string::npos;
        }
      }
      ::close(fd);
    }
    std::printf("connection flood: hello %lld ms after connecting welcomed %d of 10\n",
                static_cast<long long>(delay.count()), welcomed);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("connection flood: %ld connections by the other process in %.1f s\n",
              opened->load() - opened_before, seconds);
  ::kill(flooder, SIGKILL);
  halvotest::wait_exit(flooder, 10s);
  ::munmap(shared, sizeof(std::atomic<long>));
}

void welcomed_connections() {
  const std::size_t before = thread_count();
  std::vector<std::unique_ptr<halvo_sdk::LocalStream>> held;
  int welcomed = 0;
  for (int i = 0; i < 300; ++i) {
    auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(kEndpoint));
    if (!stream) continue;
    auto s = std::make_unique<halvo_sdk::LocalStream>(std::move(*stream));
    if (!s->write_all(line_of(halvo_sdk::make_hello(kToken, kGame)))) continue;
    halvo_sdk::LineReader lines([p = s.get()](std::span<char> b) { return p->read_some(b); });
    std::string line;
    if (lines.next(line) == halvo_sdk::LineStatus::line &&
        line.find("\"welcome\"") != std::string::npos)
      ++welcomed;
    held.push_back(std::move(s));
  }
  std::this_thread::sleep_for(200ms);
  std::printf("300 connections with the token: %d welcomed; threads %zu before, %zu with them\n",
              welcomed, before, thread_count());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  raise_descriptor_limit();
  halvotest::TempDir runtime_dir;
  ::chmod(runtime_dir.path().c_str(), 0700);
  halvotest::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
  // Held apart so that it stops before the process ends without destructors (its process would
  // otherwise outlive this one and keep the output pipe open).
  std::optional<halvotest::DevServer> devserver_holder;
  devserver_holder.emplace();
  auto& devserver = *devserver_holder;
  const std::string token = devserver.login("alice", "alice123");

  auto main = halvobench::main_window();
  if (!main) return 2;
  int restores = 0;
  int opened = 0;
  main->on_open_profile([&](std::string) { ++opened; });

  hl::core::config::LauncherConfig config;
  config.api_url = devserver.base_url();
  config.auth_token = token;
  hl::core::auth::AuthUserInfo user;
  user.id = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
  user.username = "alice";
  config.auth_user = user;
  auto state = hl::make_app_state(config, {}, hl::core::GameId(kGame));
  state->with([&](hl::AppStateData& d) {
    d.running_game =
        hl::RunningGame{hl::core::GameId(kGame), kToken, "Nebula Drift", {}, 0, d.config.auth_token,
                        d.config.auth_user};
  });
  hl::core::runtime::Runtime runtime;
  sdk::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.presence = std::make_shared<hl::Slot<std::shared_ptr<hl::PresenceChannel>>>();
  ctx.endpoint = kEndpoint;
  ctx.main = main->as_weak();
  ctx.backend = std::make_shared<hl::core::auth::SharedClient>(
      std::make_shared<const hl::core::auth::AuthClient>(devserver.base_url()));
  ctx.host = std::make_shared<RestoreHost>([&] {
    ++restores;
    main->show();
  });
  auto server = sdk::spawn_thread(ctx);
  if (!server->listener) return 2;
  // The window's first showing and the profile page's first opening are not the flood's.
  main->show();
  main->invoke_open_profile("u-warm");
  for (int i = 0; i < 10; ++i) halvobench::frame(main->window());
  main->set_current_page(1);
  for (int i = 0; i < 10; ++i) halvobench::frame(main->window());

  std::vector<halvo_sdk::ClientMessage> profiles;
  for (int i = 0; i < 2'000; ++i) profiles.push_back(cm::ShowProfile{"u-" + std::to_string(i)});
  // Each show flood sits between two runs of the reference, an idle 1 ms timer on this loop.
  double idle = halvobench::idle_gap_ms(std::chrono::milliseconds(500));
  const auto shown = show_flood(server, restores, opened, profiles);
  idle = std::min(idle, halvobench::idle_gap_ms(std::chrono::milliseconds(500)));
  std::printf(
      "2,000 show_profile: UI thread's longest stall %.1f ms; %d restores, %d profiles "
      "opened\n",
      shown.longest_stall_ms, shown.restores, shown.opened);
  const auto launched = show_flood(
      server, restores, opened, std::vector<halvo_sdk::ClientMessage>(100'000, cm::ShowLauncher{}));
  std::printf("100,000 show_launcher: UI thread's longest stall %.1f ms; %d restores\n",
              launched.longest_stall_ms, launched.restores);
  idle = std::min(idle, halvobench::idle_gap_ms(std::chrono::milliseconds(500)));
  std::printf("reference: an idle 1 ms timer's longest gap, best of 3: %.1f ms\n", idle);

  // A backend that takes 50 ms per answer, as over the network; it also keeps the devserver's log
  // of the last 500 requests from overflowing.
  devserver.set_latency(50);
  std::vector<halvo_sdk::ClientMessage> same(100'000, cm::GetProfile{0, kBrunoId});
  for (std::size_t i = 0; i < same.size(); ++i) std::get<cm::GetProfile>(same[i]).request_id = i;
  request_flood("100,000 get_profile of one user", devserver, same, "GET", "/api/users/profile/");
  std::vector<halvo_sdk::ClientMessage> different;
  for (std::uint64_t i = 0; i < 100'000; ++i)
    different.push_back(cm::GetProfile{i, "u-" + std::to_string(i)});
  request_flood("100,000 get_profile of different users", devserver, different, "GET",
                "/api/users/profile/");
  request_flood("5,000 invite_friend", devserver,
                std::vector<halvo_sdk::ClientMessage>(5'000, cm::InviteFriend{kBrunoId}), "GET",
                "/api/friends");

  devserver.set_latency(0);
  connection_flood(server->listener->path());
  welcomed_connections();

  server->listener->shutdown();
  const double stall = std::max(shown.longest_stall_ms, launched.longest_stall_ms);
  const double ratio = stall / idle;
  const double limit = kTargetStallMs / halvobench::kIdleGapAloneMs;
  std::printf("sdk_flood_bench: ratio %.2f (target <= %.2f)\n", ratio, limit);
  std::fflush(stdout);
  devserver_holder.reset();
  std::_Exit(ratio <= limit ? 0 : 1);
}
