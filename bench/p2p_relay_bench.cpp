// The bridge's relay on loopback with host candidates: 1,200-byte datagrams from a joining
// game through the joiner's and the host's sessions to a UDP echo world and back, against the
// same datagrams echoed directly over loopback UDP. Throughput: datagrams kept in flight in a
// window of 32; round trip: one datagram at a time, the median of the added time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <vector>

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
            if (echo) return (void)socket->send_to(d, from);
            std::lock_guard lock(mutex);
            ++received;
            changed.notify_all();
          }).value());
    });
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

}  // namespace

int main() {
  Udp world(true);
  // Two users' engines whose signals go straight to each other.
  std::shared_ptr<p2p::Engine> host, joiner;
  auto deliver = [](std::shared_ptr<p2p::Engine>* to, std::string from) {
    return [to, from](const std::string&, const std::string& session, nlohmann::json payload) {
      if (*to) (*to)->handle_signal(from, session, payload);
    };
  };
  p2p::EngineOptions h;
  h.self_user_id = "host";
  h.send_signal = deliver(&joiner, "host");
  h.hosted_world = [&] { return std::optional(p2p::HostedWorld{"bench", world.address()}); };
  h.is_friend = [](const std::string&) { return true; };
  p2p::EngineOptions j;
  j.self_user_id = "joiner";
  j.send_signal = deliver(&host, "joiner");
  host = p2p::Engine::create(std::move(h));
  joiner = p2p::Engine::create(std::move(j));
  auto address = joiner->join("host", "bench");
  if (!address) {
    std::printf("the join failed: %s\n", address.error().chain().c_str());
    return 1;
  }
  Udp direct_game(false), relay_game(false);
  double direct = 1e9, relay = 1e9;
  const int rounds = halvobench::rounds_or(5);
  for (int r = 0; r < rounds; ++r) {
    const double d = burst_seconds(direct_game, world.address());
    const double b = burst_seconds(relay_game, *address);
    if (d < 0 || b < 0) {
      std::printf("a run lost datagrams\n");
      return 1;
    }
    direct = std::min(direct, d);
    relay = std::min(relay, b);
  }
  const double direct_rtt = median_rtt(direct_game, world.address());
  const double relay_rtt = median_rtt(relay_game, *address);
  std::printf("best of %d rounds, %d datagrams of %zu bytes, window %d\n", rounds, kBurst,
              kDatagram, kWindow);
  halvobench::print_figure("direct loopback UDP echo", direct, double(kBurst) * kDatagram);
  halvobench::print_figure("through the two bridges", relay, double(kBurst) * kDatagram);
  std::printf("  median round trip: direct %.1f us, relayed %.1f us\n", direct_rtt * 1e6,
              relay_rtt * 1e6);
  const int throughput =
      halvobench::report_ratio("p2p_relay_throughput", direct / relay, ">=", 0.5);
  const int added =
      halvobench::report_ratio("p2p_relay_added_rtt_ms", (relay_rtt - direct_rtt) * 1e3, "<=", 1.0);
  return throughput | added;
}
