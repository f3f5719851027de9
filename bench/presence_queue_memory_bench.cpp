// The presence connection's send queue against a server that accepts the WebSocket and then
// reads nothing: the floods a game can send through the launcher (2,000,000 typing notices to
// one friend, 2,000,000 to ever new targets, 300,000 rich presence texts of 1,000 bytes), each on
// a fresh connection. Per flood: the resident memory the flood added, its peak while the flood
// ran, what stays once the handle is dropped, and the connections the server saw.
//   presence_queue_memory_bench   prints one line per flood, then
//   "presence_queue_memory_bench: ratio <largest growth / 32 MiB> (target <= 1.00)".
// HALVO_BENCH_SCALE divides the flood sizes (quick runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>

#include "bench_support.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "support/stalled_ws_server.h"

namespace presence = halvolauncher::core::presence;
namespace runtime = halvolauncher::core::runtime;

namespace {

constexpr double kTargetMib = 32.0;

struct Figures {
  double growth = 0, peak = 0, after_drop = 0;
  std::size_t connections = 0;
};

Figures flood(runtime::Runtime& rt, int count,
              const std::function<void(const presence::PresenceHandle&, int)>& send) {
  halvotest::StalledWsServer server;
  presence::Settings settings;
  settings.reconnect_delay = std::chrono::milliseconds(100);
  malloc_trim(0);
  const double before = halvobench::rss_mib();
  Figures f;
  {
    auto handle = presence::start(rt, server.api_url(), "token", "online", nullptr, settings);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!handle.connected() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < count; ++i) {
      send(handle, i);
      if (i % 4096 == 0) f.peak = std::max(f.peak, halvobench::rss_mib() - before);
    }
    f.growth = halvobench::rss_mib() - before;
    f.peak = std::max(f.peak, f.growth);
    f.connections = server.connections();
  }
  malloc_trim(0);
  f.after_drop = halvobench::rss_mib() - before;
  return f;
}

}  // namespace

int main() {
  const char* scale_env = std::getenv("HALVO_BENCH_SCALE");
  const int scale = scale_env ? std::max(1, std::atoi(scale_env)) : 1;
  runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
  const std::string rich(1000, 'r');
  const struct {
    const char* name;
    int count;
    std::function<void(const presence::PresenceHandle&, int)> send;
  } floods[] = {
      {"set_typing to one friend", 2'000'000,
       [](const presence::PresenceHandle& h, int i) {
         presence::send_typing(h, "user-bruno", i % 2 == 0);
       }},
      {"set_typing to new targets", 2'000'000,
       [](const presence::PresenceHandle& h, int i) {
         presence::send_typing(h, "user-" + std::to_string(i), true);
       }},
      {"set_rich_presence", 300'000,
       [&rich](const presence::PresenceHandle& h, int i) {
         presence::send_set_presence(h, "in_game", "space-miners", 7, rich + std::to_string(i));
       }},
  };
  double worst = 0;
  for (const auto& f : floods) {
    const Figures r = flood(rt, f.count / scale, f.send);
    std::printf(
        "%s, %d: +%.1f MiB resident after the flood (peak +%.1f), +%.1f MiB after the handle "
        "went, %zu connections\n",
        f.name, f.count / scale, r.growth, r.peak, r.after_drop, r.connections);
    std::fflush(stdout);
    worst = std::max(worst, r.peak);
  }
  return halvobench::report_ratio("presence_queue_memory_bench", worst / kTargetMib, "<=", 1.0);
}
