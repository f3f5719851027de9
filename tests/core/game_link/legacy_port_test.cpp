// The legacy game-notification port over real loopback TCP: the accept/refuse table, the
// same-user rule for lines without a token, the serving loop and the busy-port retries.
#include "core/game_link/legacy_port.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/logging/logging.h"
#include "support/child.h"
#include "support/loopback_client.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace game_link = halvolauncher::core::game_link;
namespace logging = halvolauncher::core::logging;
namespace tcp = halvolauncher::platform::loopback_tcp;
using Outcome = game_link::HostingOutcome;
using namespace std::chrono_literals;

namespace {

using halvotest::connect_loopback;

std::string read_logs(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::directory_iterator(dir)) all += halvotest::read_file(e.path());
  return all;
}

class GamePort : public ::testing::Test {
 protected:
  void SetUp() override {
    auto l = tcp::Listener::bind(0, game_link::kGamePortBacklog);
    ASSERT_TRUE(l) << l.error().chain();
    listener_ = std::move(*l);
    hooks_.running_game = [this] {
      ++judged_;
      if (on_judge_) on_judge_();
      return running_;
    };
    hooks_.on_hosting = [this](const std::string& id, const std::string& address) {
      std::lock_guard lock(mutex_);
      hosted_.push_back(id + " " + address);
    };
  }
  void TearDown() override { logging::shutdown(); }

  // Sends `bytes` from a fresh connection (then closes it) and handles that connection.
  Outcome send(const std::string& bytes, bool close_after = true) {
    int fd = connect_loopback(listener_.port());
    EXPECT_GE(fd, 0);
    if (!bytes.empty()) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    if (close_after) shutdown(fd, SHUT_WR);
    auto c = listener_.accept();
    EXPECT_TRUE(c);
    Outcome o = game_link::handle_game_notification(*c, hooks_, timing_);
    close(fd);
    return o;
  }

  std::vector<std::string> hosted() {
    std::lock_guard lock(mutex_);
    return hosted_;
  }

  halvotest::TempDir logs_;
  halvotest::ScopedEnv logs_env_{"HALVOLAUNCHER_LOGS_DIR", logs_.path().c_str()};
  tcp::Listener listener_;
  std::optional<game_link::RunningGameInfo> running_;
  game_link::GameNotificationHooks hooks_;
  game_link::GamePortTiming timing_{
      .bind_attempts = 3, .bind_pause = 5ms, .receive_timeout = 100ms};
  std::mutex mutex_;
  std::vector<std::string> hosted_;
  // Lines judged (the running game read for them), and what runs as each is judged.
  std::atomic<int> judged_{0};
  std::function<void()> on_judge_;
};

TEST_F(GamePort, AcceptRefuseTable) {
  const std::string addr64 = "h" + std::string(58, 'x') + ".a:77";  // 64 bytes
  ASSERT_EQ(addr64.size(), 64u);
  struct Case {
    const char* what;
    std::optional<game_link::RunningGameInfo> running;
    std::string line;
    Outcome outcome;
    std::string hosted;  // "" = bridge not called
  };
  const game_link::RunningGameInfo with_token{"jogo1", "tok-123"};
  const game_link::RunningGameInfo no_token{"jogo1", std::nullopt};
  const Case cases[] = {
      {"right token", with_token, "HOSTING jogo1 127.0.0.1:7777 tok-123\n", Outcome::accepted,
       "jogo1 127.0.0.1:7777"},
      {"words after the token are ignored", with_token, "HOSTING jogo1 h:1 tok-123 extra\n",
       Outcome::accepted, "jogo1 h:1"},
      {"tabs and runs of spaces", with_token, "  HOSTING \t jogo1 \t\t10.0.0.5:9  tok-123 \r\n",
       Outcome::accepted, "jogo1 10.0.0.5:9"},
      {"token passes an opaque address on", with_token, "HOSTING jogo1 sala-42 tok-123",
       Outcome::accepted, "jogo1 sala-42"},
      {"64-byte address", with_token, "HOSTING jogo1 " + addr64 + " tok-123", Outcome::accepted,
       "jogo1 " + addr64},
      {"65-byte address", with_token, "HOSTING jogo1 " + addr64 + "7 tok-123", Outcome::dropped,
       ""},
      {"wrong token", with_token, "HOSTING jogo1 h:1 tok-124\n", Outcome::bad_token, ""},
      {"token prefix", with_token, "HOSTING jogo1 h:1 tok-12\n", Outcome::bad_token, ""},
      {"token but none recorded", no_token, "HOSTING jogo1 h:1 tok-123\n", Outcome::bad_token, ""},
      {"no token, this user, host:port", with_token, "HOSTING jogo1 192.168.0.10:27015\n",
       Outcome::accepted_without_token, "jogo1 192.168.0.10:27015"},
      {"no token, bracketed IPv6", no_token, "HOSTING jogo1 [::1]:27015\n",
       Outcome::accepted_without_token, "jogo1 [::1]:27015"},
      {"no token, not host:port", with_token, "HOSTING jogo1 sala-42\n", Outcome::bad_address, ""},
      {"no token, port 0", with_token, "HOSTING jogo1 h:0\n", Outcome::bad_address, ""},
      {"no token, port too big", with_token, "HOSTING jogo1 h:65536\n", Outcome::bad_address, ""},
      {"other game", with_token, "HOSTING jogo2 h:1 tok-123\n", Outcome::not_running, ""},
      {"no game running", std::nullopt, "HOSTING jogo1 h:1\n", Outcome::not_running, ""},
      {"game id only", with_token, "HOSTING jogo1\n", Outcome::dropped, ""},
      {"tab right after HOSTING", with_token, "HOSTING\tjogo1 h:1 tok-123\n", Outcome::dropped, ""},
      {"lower case", with_token, "hosting jogo1 h:1 tok-123\n", Outcome::dropped, ""},
      {"other line", with_token, "PING\n", Outcome::dropped, ""},
      {"nothing sent", with_token, "", Outcome::dropped, ""},
      {"invalid UTF-8 in the id", with_token, "HOSTING jogo\xff h:1 tok-123\n",
       Outcome::not_running, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    running_ = c.running;
    hosted_.clear();
    EXPECT_EQ(send(c.line), c.outcome);
    EXPECT_EQ(hosted(),
              c.hosted.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.hosted});
  }
}

TEST_F(GamePort, ASilentClientIsDroppedAfterTheReceiveTimeOut) {
  running_ = game_link::RunningGameInfo{"jogo1", std::nullopt};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(send("", false), Outcome::dropped);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

TEST_F(GamePort, LineWithoutTokenFromAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const std::uint16_t port = listener_.port();
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = halvotest::fork_child([&] {
    if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
    int fd = connect_loopback(port);
    if (fd < 0) return 3;
    const char line[] = "HOSTING jogo1 127.0.0.1:7777\n";
    (void)!write(fd, line, sizeof line - 1);
    char c;
    (void)!read(done[0], &c, 1);
    return 0;
  });
  auto c = listener_.accept();
  ASSERT_TRUE(c);
  EXPECT_EQ(game_link::handle_game_notification(*c, hooks_, timing_), Outcome::foreign_sender);
  (void)!write(done[1], "x", 1);
  EXPECT_EQ(halvotest::wait_exit(pid, 5s), 0);
  close(done[0]);
  close(done[1]);
  EXPECT_TRUE(hosted().empty());
}

TEST_F(GamePort, LogLinesOfTheChecks) {
  {
    auto guard = logging::init();
    running_ = game_link::RunningGameInfo{"jogo1", "tok"};
    send("HOSTING jogo1 h:1 tok\n");
    send("HOSTING jogo1 h:1 bad\n");
    send("HOSTING jogo1 h:1\n");
    send("HOSTING jogo1 sala\n");
    send("HOSTING jogo9 h:1\n");
    send("HOSTING jogo1\n");
  }
  const std::string text = read_logs(logs_.path());
  EXPECT_NE(text.find("halvolauncher: Ignoring HOSTING notification: invalid launcher IPC token "
                      "game_id=\"jogo1\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("halvolauncher: Accepting legacy HOSTING notification without IPC token "
                      "game_id=\"jogo1\""),
            std::string::npos);
  EXPECT_NE(text.find("Ignoring legacy HOSTING notification without IPC token: address is not "
                      "host:port game_id=\"jogo1\""),
            std::string::npos);
  EXPECT_NE(text.find("halvolauncher: Ignoring HOSTING notification: that game is not running "
                      "game_id=\"jogo9\""),
            std::string::npos);
  // The first log line and one per refused or legacy line; accepted and dropped lines log nothing.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(GamePort, ServingLoopHandsAcceptedLinesToTheBridgeUntilShutDown) {
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  std::thread server([&] { game_link::serve_game_port(listener_, hooks_, timing_); });
  std::vector<int> clients;
  for (const char* line : {"junk\n", "HOSTING jogo1 10.1.1.1:5000 tok\n"}) {
    int fd = connect_loopback(listener_.port());
    ASSERT_EQ(write(fd, line, strlen(line)), static_cast<ssize_t>(strlen(line)));
    clients.push_back(fd);
  }
  EXPECT_TRUE(halvotest::wait_until([&] { return !hosted().empty(); }, 5s));
  for (int fd : clients) close(fd);
  listener_.shutdown();
  server.join();
  EXPECT_EQ(hosted(), std::vector<std::string>{"jogo1 10.1.1.1:5000"});
}

// Runs the serving loop on a thread of its own until stop().
class ServedPort {
 public:
  ServedPort(tcp::Listener& listener, const game_link::GameNotificationHooks& hooks,
             const game_link::GamePortTiming& timing)
      : listener_(listener), thread_([&listener, hooks, timing, this] {
          game_link::serve_game_port(listener, hooks, timing);
          ended_ = true;
        }) {}
  ~ServedPort() { stop(); }
  // Shuts the listener down; true when the loop ended within 10 s (it is joined either way).
  bool stop() {
    if (!thread_.joinable()) return true;
    listener_.shutdown();
    const bool ended = halvotest::wait_until([&] { return ended_.load(); }, 10s);
    release_peers();
    thread_.join();
    return ended;
  }
  std::function<void()> release_peers = [] {};

 private:
  tcp::Listener& listener_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// Reads until the other end closes (0 or a reset); false when it stays open for 10 s.
bool closed_by_server(int fd) {
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[64];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Connections waiting in the listener's queue to be accepted (the kernel's count for a
// listening socket).
unsigned accept_queue(const tcp::Listener& listener) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(listener.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return ~0u;
  return info.tcpi_unacked;
}

// Lines of another user's processes, the right token included, are closed unread and unlogged,
// however many connect; this user's game is served meanwhile.
TEST_F(GamePort, AnotherUsersConnectionsAreClosedUnreadAndUnlogged) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const std::uint16_t port = listener_.port();
  {
    auto guard = logging::init();
    ServedPort served(listener_, hooks_, timing_);
    const pid_t pid = halvotest::fork_child([&] {
      if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
      const char* lines[] = {"HOSTING jogo1 10.9.9.9:7777 tok\n", "HOSTING jogo1 10.9.9.9:7777\n",
                             "HOSTING jogo1 h:1 wrong\n", "HOSTING jogo9 h:1 tok\n"};
      for (int i = 0; i < 2000; ++i) {
        int fd = connect_loopback(port);
        if (fd < 0) return 3;
        const char* line = lines[i % 4];
        (void)!write(fd, line, strlen(line));
        const bool closed = closed_by_server(fd);
        close(fd);
        if (!closed) return 4;
      }
      return 0;
    });
    EXPECT_EQ(halvotest::wait_exit(pid, 60s), 0);
    int fd = connect_loopback(port);
    const char line[] = "HOSTING jogo1 10.1.1.1:5000 tok\n";
    ASSERT_EQ(write(fd, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    EXPECT_TRUE(halvotest::wait_until([&] { return !hosted().empty(); }, 10s));
    close(fd);
    EXPECT_TRUE(served.stop());
  }
  EXPECT_EQ(hosted(), std::vector<std::string>{"jogo1 10.1.1.1:5000"});
  const std::string text = read_logs(logs_.path());
  EXPECT_EQ(text.find("HOSTING"), std::string::npos) << text;  // none of theirs was logged
}

// Idle connections, this user's and another's, more of them than may wait at once: a game's
// line is served while they wait (with a receive time-out far longer than the test), the oldest
// of this user's are closed to make room, another user's at once, and shutting down does not
// wait for any of them.
TEST_F(GamePort, IdlePeersDelayNeitherAGamesLineNorShutdown) {
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const std::uint16_t port = listener_.port();
  timing_.receive_timeout = 120s;
  timing_.max_waiting = 8;
  ServedPort served(listener_, hooks_, timing_);
  std::vector<int> idle;
  served.release_peers = [&] {
    for (int fd : idle) close(fd);
    idle.clear();
  };
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  pid_t foreign = -1;
  if (getuid() == 0) {
    foreign = halvotest::fork_child([&] {
      if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
      std::vector<int> fds;
      for (int i = 0; i < 30; ++i) fds.push_back(connect_loopback(port));
      for (int fd : fds)
        if (fd < 0 || !closed_by_server(fd)) return 3;
      char c;
      (void)!read(done[0], &c, 1);
      return 0;
    });
  }
  for (int i = 0; i < 30; ++i) idle.push_back(connect_loopback(port));
  // The first 22 make room for later ones; the last 8 still wait.
  for (int i = 0; i < 22; ++i) EXPECT_TRUE(closed_by_server(idle[i])) << i;

  int game = connect_loopback(port);
  const char line[] = "HOSTING jogo1 10.1.1.1:5000 tok\n";
  ASSERT_EQ(write(game, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
  EXPECT_TRUE(halvotest::wait_until([&] { return !hosted().empty(); }, 10s));
  close(game);
  (void)!write(done[1], "x", 1);
  if (foreign > 0) {
    EXPECT_EQ(halvotest::wait_exit(foreign, 30s), 0);
  }
  close(done[0]);
  close(done[1]);
  EXPECT_TRUE(served.stop()) << "serving did not end while idle peers stayed connected";
  EXPECT_EQ(hosted(), std::vector<std::string>{"jogo1 10.1.1.1:5000"});
}

// Connects, sends `line` and closes at once, before the server has accepted the connection;
// false when the connection failed.
bool send_and_close(std::uint16_t port, const std::string& line) {
  int fd = connect_loopback(port);
  if (fd < 0) return false;
  const bool sent = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return sent;
}

// A connection whose socket is closed before its owner is looked up has no owner the kernel can
// name: whatever it sent (the right token, a game that is not running, no token) is closed
// unread, never judged nor logged, alone or in the serving loop, where a game's line is served
// after them.
TEST_F(GamePort, AConnectionWithoutAKnownOwnerIsNeitherJudgedNorLogged) {
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const char* lines[] = {"HOSTING jogo1 10.9.9.9:7777 tok\n", "HOSTING jogo9 h:1\n",
                         "HOSTING jogo1 10.9.9.9:7777\n", "HOSTING jogo1 h:1 wrong\n"};
  {
    auto guard = logging::init();
    for (const char* line : lines) {
      SCOPED_TRACE(line);
      ASSERT_TRUE(send_and_close(listener_.port(), line));
      auto c = listener_.accept();
      ASSERT_TRUE(c);
      EXPECT_EQ(game_link::handle_game_notification(*c, hooks_, timing_), Outcome::foreign_sender);
    }
    // Queued before the loop runs, so that each is closed before it is accepted.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(send_and_close(listener_.port(), lines[i % 4]));
    ServedPort served(listener_, hooks_, timing_);
    int game = connect_loopback(listener_.port());
    const char line[] = "HOSTING jogo1 10.1.1.1:5000 tok\n";
    ASSERT_EQ(write(game, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    EXPECT_TRUE(halvotest::wait_until(
        [&] { return std::ranges::count(hosted(), "jogo1 10.1.1.1:5000") == 1; }, 10s));
    close(game);
    EXPECT_TRUE(served.stop());
  }
  EXPECT_EQ(judged_, 1);  // the game's line only
  EXPECT_EQ(hosted(), std::vector<std::string>{"jogo1 10.1.1.1:5000"});
  const std::string text = read_logs(logs_.path());
  EXPECT_EQ(text.find("HOSTING"), std::string::npos) << text;
}

// Another user's process that sends its line and closes at once, 2,000 times as fast as it
// can: none of its lines is judged or logged, every connection is served (none waits for a
// retry of its connection attempt), and this user's game is served after them.
TEST_F(GamePort, AnotherUsersShortConnectionsAreNeitherJudgedNorLogged) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const std::uint16_t port = listener_.port();
  {
    auto guard = logging::init();
    ServedPort served(listener_, hooks_, timing_);
    const pid_t pid = halvotest::fork_child([&] {
      if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
      for (int i = 0; i < 2000; ++i)
        if (!send_and_close(port, "HOSTING jogo" + std::to_string(i % 7) + " h:1\n")) return 3;
      return 0;
    });
    EXPECT_EQ(halvotest::wait_exit(pid, 60s), 0);
    int game = connect_loopback(port);
    const char line[] = "HOSTING jogo1 10.1.1.1:5000 tok\n";
    ASSERT_EQ(write(game, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    EXPECT_TRUE(halvotest::wait_until([&] { return !hosted().empty(); }, 10s));
    close(game);
    EXPECT_TRUE(served.stop());
  }
  EXPECT_EQ(judged_, 1);
  EXPECT_EQ(hosted(), std::vector<std::string>{"jogo1 10.1.1.1:5000"});
  const std::string text = read_logs(logs_.path());
  EXPECT_EQ(text.find("HOSTING"), std::string::npos) << text;
}

// Lines of this user that name a new game each time: every one is judged, and the warnings
// they cost stay a few per interval of the repeat limiter, whose count line accounts for the
// rest.
TEST_F(GamePort, LinesWithANewGameIdEachCostABoundedNumberOfLogLines) {
  constexpr int kLines = 20'000;
  constexpr int kBatch = 8;
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  const auto start = std::chrono::steady_clock::now();
  {
    auto guard = logging::init();
    ServedPort served(listener_, hooks_, timing_);
    // Each connection stays open until the loop has read it and closed it.
    for (int i = 0; i < kLines; i += kBatch) {
      std::vector<int> fds;
      for (int j = i; j < i + kBatch; ++j) {
        const std::string line = "HOSTING outro" + std::to_string(j) + " h:1 tok\n";
        int fd = connect_loopback(listener_.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        fds.push_back(fd);
      }
      for (int fd : fds) {
        EXPECT_TRUE(closed_by_server(fd));
        close(fd);
      }
    }
    EXPECT_TRUE(served.stop());
  }
  const auto intervals =
      1 + (std::chrono::steady_clock::now() - start) / logging::RepeatLimiter::kInterval;
  EXPECT_EQ(judged_, kLines);
  long lines = 0, counted = 0;
  static const std::regex kCount(" count=([0-9]+)$");
  std::istringstream text(read_logs(logs_.path()));
  for (std::string line; std::getline(text, line);) {
    if (line.find("Ignoring HOSTING notification: that game is not running") == std::string::npos)
      continue;
    ++lines;
    std::smatch m;
    counted += std::regex_search(line, m, kCount) ? std::stol(m[1]) : 1;
  }
  EXPECT_LE(lines, static_cast<long>(intervals * (logging::RepeatLimiter::kMaxValues + 1)));
  EXPECT_EQ(counted, kLines);
}

// Connections waiting to be accepted are all accepted in the loop's turn before any line is
// judged: by the first judgement the listener's queue is empty.
TEST_F(GamePort, EveryWaitingConnectionIsAcceptedInOneTurn) {
  constexpr int kWaiting = 12;
  running_ = game_link::RunningGameInfo{"jogo1", "tok"};
  std::vector<int> fds;
  for (int i = 0; i < kWaiting; ++i) {
    const std::string line = "HOSTING jogo1 10.1.1." + std::to_string(i) + ":5000 tok\n";
    int fd = connect_loopback(listener_.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    fds.push_back(fd);
  }
  ASSERT_EQ(accept_queue(listener_), static_cast<unsigned>(kWaiting));
  std::atomic<unsigned> most_queued{0};
  on_judge_ = [&] { most_queued = std::max(most_queued.load(), accept_queue(listener_)); };
  {
    ServedPort served(listener_, hooks_, timing_);
    EXPECT_TRUE(halvotest::wait_until([&] { return hosted().size() == kWaiting; }, 10s));
    EXPECT_TRUE(served.stop());
  }
  for (int fd : fds) close(fd);
  EXPECT_EQ(judged_, kWaiting);
  EXPECT_EQ(most_queued, 0u) << "lines were judged while connections waited to be accepted";
}

TEST_F(GamePort, BusyPortIsRetriedThenGivenUp) {
  {
    auto guard = logging::init();
    const auto start = std::chrono::steady_clock::now();
    game_link::serve_game_notifications(hooks_, listener_.port(),
                                        timing_);  // returns: the port stays taken
    EXPECT_GE(std::chrono::steady_clock::now() - start, 15ms);
  }
  const std::string text = read_logs(logs_.path());
  const std::string address = "127.0.0.1:" + std::to_string(listener_.port());
  EXPECT_NE(text.find("halvolauncher::core::instance: Game notification port busy (Address already "
                      "in use); retrying in background"),
            std::string::npos)
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // the busy line is written once
  EXPECT_NE(text.find("Legacy game notification port " + address +
                      " unavailable; games use the SDK channel"),
            std::string::npos);
}

TEST(GamePortAddress, HostPort) {
  for (const char* good :
       {"127.0.0.1:1", "host:65535", "a-b.example.com:27015", "[::1]:80", "[fe80::1]:9"})
    EXPECT_TRUE(game_link::is_host_port(good)) << good;
  for (const char* bad :
       {"", "host", ":80", "host:", "host:0", "host:65536", "host:+80", "host:8a", "-h:1", "h-:1",
        "a..b:1", "[::1:80", "[]:80", "[zz]:80", "a b:1", "h\xc3\xa9:1", "h:1:2"})
    EXPECT_FALSE(game_link::is_host_port(bad)) << bad;
}

}  // namespace
