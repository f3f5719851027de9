// The launcher's local endpoints under idle and foreign peers, in this process over real sockets:
//   instance pipe: 8 SHOW/LAUNCH hand-offs while a client connected and sent nothing: how many
//     were served, and how long serving took to end after shutdown with that client connected;
//   legacy game port: the WARN lines written while 20,000 connections of another user (nobody;
//     needs root, else skipped) each send a HOSTING line; and the delay of a game's HOSTING line
//     from its connection to the bridge while 30 idle connections of this user and 30 of
//     another wait.
//   endpoints_bench   prints one line per figure.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/game_link/legacy_port.h"
#include "core/instance/instance_pipe.h"
#include "core/logging/logging.h"
#include "platform/local_socket.h"

namespace fs = std::filesystem;
namespace instance = halvolauncher::core::instance;
namespace game_link = halvolauncher::core::game_link;
namespace logging = halvolauncher::core::logging;
namespace ls = halvolauncher::platform::local_socket;
namespace tcp = halvolauncher::platform::loopback_tcp;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Used as both group and user id when a forked sender drops root.
constexpr uid_t kNobody = 65534;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

int connect_port(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Polls `done` about every 1 ms, so a time measured around it can run over by roughly that much.
// The condition is tested before the deadline, so one that already holds succeeds whatever the
// limit.
template <class F>
bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (!done()) {
    if (clock_type::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts lines, not occurrences: a line holding `needle` twice adds one. A line of more than 4095
// bytes is read in pieces, and each piece is tested by itself. Files that cannot be opened are
// skipped, and subdirectories are not searched.
std::size_t lines_with(const fs::path& dir, const std::string& needle) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::FILE* f = std::fopen(e.path().c_str(), "r");
    if (!f) continue;
    char line[4096];
    while (std::fgets(line, sizeof line, f))
      if (std::strstr(line, needle.c_str())) ++n;
    std::fclose(f);
  }
  return n;
}

void instance_pipe_figures() {
  auto name = instance::pipe_name().value();
  ls::Listener listener = ls::Listener::create(name).value();
  // Atomic because the server's callbacks write these while this thread polls them.
  std::atomic<int> served{0};
  std::atomic<bool> ended{false};
  std::thread server([&] {
    instance::serve_commands(
        listener, {.show = [&] { ++served; }, .launch = [&](const std::string&) { ++served; }});
    ended = true;
  });
  // Connected before the hand-offs, so all eight have to be served past a client that is already
  // there and silent.
  auto idle = ls::connect(name).value();
  for (int i = 0; i < 8; ++i) {
    auto c = ls::connect(name).value();
    (void)c.write_all(i % 2 ? "LAUNCH jogo-1\n" : "SHOW\n");
  }
  // The result is not needed: after 5 s the line below prints however many were served.
  wait_for([&] { return served.load() == 8; }, 5s);
  std::printf("instance pipe: %d of 8 SHOW/LAUNCH served with an idle client connected\n",
              served.load());
  const auto stop = clock_type::now();
  listener.shutdown();
  const bool stopped = wait_for([&] { return ended.load(); }, 10s);
  std::printf("instance pipe: serving ended %.1f ms after shutdown with the idle client%s\n",
              ms_since(stop), stopped ? "" : " (not ended after 10 s)");
  // Kept open until the figure is taken, since closing it sooner would remove the peer being
  // measured. It is closed before the join so that serving cannot still be waiting on it.
  idle.close();
  server.join();
}

void legacy_port_figures() {
  // Port 0 lets the system choose a free port, which is then read back for the clients.
  auto listener = tcp::Listener::bind(0).value();
  const std::uint16_t port = listener.port();
  std::atomic<bool> hosted{false};
  game_link::GameNotificationHooks hooks;
  // The same game id and token as in the timed HOSTING line further down; the foreign senders'
  // line names jogo9 instead.
  hooks.running_game = [] { return game_link::RunningGameInfo{"jogo1", "tok"}; };
  hooks.on_hosting = [&](const std::string&, const std::string&) { hosted = true; };
  std::thread server([&] { game_link::serve_game_port(listener, hooks); });

  char dir_template[] = "/tmp/endpoints-bench-XXXXXX";
  const fs::path logs = ::mkdtemp(dir_template);
  ::setenv("HALVOLAUNCHER_LOGS_DIR", logs.c_str(), 1);
  {
    auto guard = logging::init();
    if (::getuid() == 0) {
      const auto start = clock_type::now();
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The group goes first: once the user id is no longer root's, setgid would be refused.
        // Exit code 2 marks a failure here and 3 a failed connection; both appear as the sender
        // status.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        // sizeof counts the terminating NUL, so 23 - 1 = 22 bytes are sent, ending at the newline.
        const char line[] = "HOSTING jogo9 h:1 tok\n";
        for (int i = 0; i < 20000; ++i) {
          int fd = connect_port(port);
          if (fd < 0) ::_exit(3);
          (void)!::write(fd, line, sizeof line - 1);
          char c;
          (void)!::read(fd, &c, 1);  // until the launcher closes it
          ::close(fd);
        }
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      const double took = ms_since(start);
      // Logging ends before lines_with reads the directory, so the count is not taken while lines
      // are still being written.
      logging::shutdown();
      std::printf(
          "legacy port: %zu WARN lines from 20,000 connections of another user (%.0f ms, "
          "sender status %d)\n",
          lines_with(logs, " WARN "), took, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    } else {
      std::printf("legacy port: foreign connections skipped (needs root)\n");
    }
  }

  // 30 idle connections of this user and 30 of another, then a game's line.
  std::vector<int> idle;
  for (int i = 0; i < 30; ++i) idle.push_back(connect_port(port));
  // The child writes one byte here after its 30 connects, and the parent's read waits for it, so
  // timing starts with the foreign peers already in place.
  int ready[2];
  (void)!::pipe(ready);
  // Stays -1 without root, which drops the other user from the printed line and skips the kill.
  pid_t foreign = -1;
  if (::getuid() == 0) {
    foreign = ::fork();
    if (foreign == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      std::vector<int> fds;
      for (int i = 0; i < 30; ++i) fds.push_back(connect_port(port));
      (void)!::write(ready[1], "r", 1);
      ::pause();
      ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
  }
  // Taken before the connect, so the delay includes connecting as well as the wait for on_hosting.
  const auto start = clock_type::now();
  int game = connect_port(port);
  const char line[] = "HOSTING jogo1 10.1.1.1:5000 tok\n";
  (void)!::write(game, line, sizeof line - 1);
  const bool got = wait_for([&] { return hosted.load(); }, 120s);
  std::printf(
      "legacy port: a game's line reached the bridge %.1f ms after it connected, with 30 "
      "idle peers of this user%s waiting%s\n",
      ms_since(start), foreign > 0 ? " and 30 of another" : "", got ? "" : " (not within 120 s)");
  ::close(game);
  if (foreign > 0) {
    ::kill(foreign, SIGKILL);
    ::waitpid(foreign, nullptr, 0);
  }
  listener.shutdown();
  for (int fd : idle) ::close(fd);
  // The thread uses `listener` and `hooks` by reference, so it has to end before they go out of
  // scope.
  server.join();
  fs::remove_all(logs);
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/endpoints-run-XXXXXX";
  const char* run = ::mkdtemp(dir_template);
  ::setenv("XDG_RUNTIME_DIR", run, 1);
  ::unsetenv("HALVOLAUNCHER_PROFILE");
  instance_pipe_figures();
  legacy_port_figures();
  fs::remove_all(run);
  return 0;
}
