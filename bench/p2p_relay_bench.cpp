// The bridge's relay on loopback with host candidates: 1,200-byte datagrams from a joining
// game through the joiner's and the host's sessions to a UDP echo world and back, against the
// same datagrams echoed directly over loopback UDP. The host's session and the world run in a
// child process, as they would on the friend's machine; the two processes pass their signals
// over a socket pair. Throughput: datagrams kept in flight in a window of 32; round trip: one
// datagram at a time, the median of the added time. The game's and the world's sockets are the
// bridge's own loopback sockets (each with its reader thread), in both the direct and the
// relayed runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "core/p2p/session.h"

using namespace halvolauncher::core;
namespace ice = halvolauncher::platform::ice;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kDatagram = 1200;
constexpr int kWindow = 32;
constexpr int kBurst = 20000;
constexpr int kPings = 500;

template <class F>
auto on_loop(F fn) {
  std::promise<decltype(fn())> done;
  auto result = done.get_future();
  ice::post([&] { done.set_value(fn()); });
  return result.get();
}

// A UDP socket that counts what comes back and can echo.
struct Udp {
  explicit Udp(bool echo) {
    socket = on_loop([this, echo] {
      return std::shared_ptr<ice::UdpSocket>(
          ice::UdpSocket::bind_loopback([this, echo](std::span<const std::uint8_t> d,
                                                     const std::string& from) {
            // The socket's reader thread runs this; the socket outlives it.
            if (echo) {
              if (auto* self = echo_socket.load()) self->send_to(d, from);
              return;
            }
            std::lock_guard lock(mutex);
            ++received;
            changed.notify_all();
          }).value());
    });
    echo_socket = socket.get();
  }
  ~Udp() {
    on_loop([this] {
      socket.reset();
      return 0;
    });
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(socket->local_port()); }
  bool wait_for(long count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return received >= count; });
  }
  std::shared_ptr<ice::UdpSocket> socket;
  std::atomic<ice::UdpSocket*> echo_socket{nullptr};
  std::mutex mutex;
  std::condition_variable changed;
  long received = 0;
};

// Window-limited burst to `to`: the time for kBurst echoes.
double burst_seconds(Udp& game, const std::string& to) {
  const std::vector<std::uint8_t> d(kDatagram, 0x42);
  const long base = game.received;
  const auto start = Clock::now();
  for (int sent = 0; sent < kBurst; ++sent) {
    if (sent >= kWindow && !game.wait_for(base + sent - kWindow + 1)) return -1;
    game.socket->send_to(d, to);
  }
  if (!game.wait_for(base + kBurst)) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median_rtt(Udp& game, const std::string& to) {
  const std::vector<std::uint8_t> d(kDatagram, 0x17);
  std::vector<double> rtts;
  for (int i = 0; i < kPings; ++i) {
    const long base = game.received;
    const auto start = Clock::now();
    game.socket->send_to(d, to);
    if (!game.wait_for(base + 1)) return -1;
    rtts.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::nth_element(rtts.begin(), rtts.begin() + rtts.size() / 2, rtts.end());
  return rtts[rtts.size() / 2];
}

// Signals between the two processes: one JSON object per packet.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}
  void send(const nlohmann::json& message) {
    const std::string text = message.dump();
    std::lock_guard lock(mutex_);
    (void)::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
  }
  // The next message; none once the other process has gone.
  std::optional<nlohmann::json> receive() {
    std::string buffer(65536, '\0');
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n <= 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return nlohmann::json::parse(buffer, nullptr, false);
  }
  void close() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_;
  std::mutex mutex_;
};

std::function<void(const std::string&, const std::string&, nlohmann::json)> signals_to(
    Channel& channel, std::string from) {
  return [&channel, from](const std::string&, const std::string& session, nlohmann::json payload) {
    channel.send({{"from", from}, {"session", session}, {"payload", std::move(payload)}});
  };
}

void deliver(p2p::Engine& engine, const nlohmann::json& message) {
  if (message.is_object() && message.contains("payload"))
    engine.handle_signal(message.value("from", ""), message.value("session", ""),
                         message["payload"]);
}

// The child: the echo world and the host's engine, until the parent closes the channel.
int run_host(int fd) {
  Channel channel(fd);
  Udp world(true);
  p2p::EngineOptions h;
  h.self_user_id = "host";
  h.send_signal = signals_to(channel, "host");
  h.hosted_world = [&] { return std::optional(p2p::HostedWorld{"bench", world.address()}); };
  h.is_friend = [](const std::string&) { return true; };
  auto host = p2p::Engine::create(std::move(h));
  channel.send({{"world", world.address()}});
  while (auto message = channel.receive()) deliver(*host, *message);
  host->close();
  return 0;
}

}  // namespace

// The relayed round trip over the direct one: the old absolute target (1 ms added) over a direct
// loopback round trip of about 0.1 ms alone, plus the direct trip itself (see README.md).
constexpr double kRoundTripLimit = 11;

int main() {
  // Forked before any thread exists, so that the child starts clean.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    std::printf("no socket pair\n");
    return 1;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::printf("cannot fork\n");
    return 1;
  }
  if (child == 0) {
    ::close(fds[0]);
    ::_exit(run_host(fds[1]));
  }
  ::close(fds[1]);
  Channel channel(fds[0]);
  const auto first = channel.receive();
  if (!first || !first->contains("world")) {
    std::printf("the host process did not start\n");
    return 1;
  }
  const std::string world_address = (*first)["world"].get<std::string>();

  p2p::EngineOptions j;
  j.self_user_id = "joiner";
  j.send_signal = signals_to(channel, "joiner");
  auto joiner = p2p::Engine::create(std::move(j));
  std::thread reader([&] {
    while (auto message = channel.receive()) deliver(*joiner, *message);
  });
  auto ends = [&](int status) {
    joiner->close();
    channel.close();
    reader.join();
    ::waitpid(child, nullptr, 0);
    return status;
  };
  auto address = joiner->join("host", "bench");
  if (!address) {
    std::printf("the join failed: %s\n", address.error().chain().c_str());
    return ends(1);
  }
  Udp direct_game(false), relay_game(false);
  const int rounds = halvobench::rounds_or(9);
  bool lost = false;
  auto burst = [&](Udp& game, const std::string& to) {
    const double s = burst_seconds(game, to);
    lost = lost || s < 0;
    return s < 0 ? 1e9 : s;
  };
  // The relayed bursts against the direct ones, alternated, best of the rounds each.
  const auto bursts = halvobench::alternate(
      rounds, [&] { return burst(relay_game, *address); },
      [&] { return burst(direct_game, world_address); });
  if (lost) {
    std::printf("a run lost datagrams\n");
    return ends(1);
  }
  const double direct = bursts.best_reference(), relay = bursts.best_subject();
  // The median round trips, alternated the same way, the best median of each.
  const auto rtts = halvobench::alternate(
      std::max(3, rounds / 3), [&] { return median_rtt(relay_game, *address); },
      [&] { return median_rtt(direct_game, world_address); });
  const double direct_rtt = rtts.best_reference(), relay_rtt = rtts.best_subject();
  std::printf("best of %d alternating rounds, %d datagrams of %zu bytes, window %d\n", rounds,
              kBurst, kDatagram, kWindow);
  halvobench::print_figure("direct loopback UDP echo", direct, double(kBurst) * kDatagram);
  halvobench::print_figure("through the two bridges", relay, double(kBurst) * kDatagram);
  std::printf("  median round trip: direct %.1f us, relayed %.1f us (added %.1f us)\n",
              direct_rtt * 1e6, relay_rtt * 1e6, (relay_rtt - direct_rtt) * 1e6);
  // The throughput comes last: run-all.sh's summary keeps each program's last line.
  const int added =
      halvobench::report_ratio("p2p_relay_rtt", relay_rtt / direct_rtt, "<=", kRoundTripLimit);
  const int throughput =
      halvobench::report_ratio("p2p_relay_throughput", direct / relay, ">=", 0.5);
  return ends(throughput | added);
}
