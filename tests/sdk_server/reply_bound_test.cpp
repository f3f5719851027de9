// The SDK server's bound on the replies a game leaves unread, read from the memory the process
// holds: a program of its own, so that no other test's memory counts.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include "app/sdk_wiring.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/presence/connection.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "sdk_server/game_link.h"
#include "sdk_server/sdk_server.h"
#include "sdk_server/server_fixture.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <atomic>
#include <thread>

// AddressSanitizer's count of the bytes its allocator has handed out and not taken back (the
// runtime's interface; GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

using sdktest::kBrunoId;

using SdkServerTest = sdktest::ServerFixture;

// A field of /proc/self/status in bytes (the "kB" figures).
[[maybe_unused]] std::size_t status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stoull(line.substr(field.size() + 1)) * 1024;
  ADD_FAILURE() << "no " << field << " in /proc/self/status";
  return 0;
}

// What the process holds: its resident size; under AddressSanitizer, whose quarantine keeps freed
// blocks mapped (up to 256 MiB, which would count as held by the server), the bytes its allocator
// has handed out and not taken back.
std::size_t held_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  ::malloc_trim(0);
  return status_bytes("VmRSS");
#endif
}

// The peak of what the process holds while it lives: the kernel's high-water mark of the
// resident size, reset at the start; under AddressSanitizer the allocator's count, sampled.
class PeakHeld {
 public:
  PeakHeld() {
#if defined(__SANITIZE_ADDRESS__)
    sampler_ = std::thread([this] {
      while (!stop_.load()) {
        const std::size_t now = __sanitizer_get_current_allocated_bytes();
        if (now > peak_.load()) peak_.store(now);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
#else
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
  }
  ~PeakHeld() { stop(); }
  PeakHeld(const PeakHeld&) = delete;
  PeakHeld& operator=(const PeakHeld&) = delete;

  std::size_t peak() {
    stop();
#if defined(__SANITIZE_ADDRESS__)
    return peak_.load();
#else
    return status_bytes("VmHWM");
#endif
  }

 private:
  void stop() {
#if defined(__SANITIZE_ADDRESS__)
    stop_.store(true);
    if (sampler_.joinable()) sampler_.join();
#endif
  }
#if defined(__SANITIZE_ADDRESS__)
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> peak_{0};
  std::thread sampler_;
#endif
};

TEST_F(SdkServerTest, GamesThatDoNotReadTheirRepliesAreCutOffAtTheBoundAndOthersStayServed) {
  start();
  auto& state = *server_handle_->state;
  halvotest::LogCapture log;
  auto reading = welcomed();
  ASSERT_TRUE(halvotest::eventually([&] { return state.connection_count() == 1; }));
  const std::size_t resident_before = held_bytes();
  PeakHeld peak_held;

  // Pings as fast as the socket takes them, nothing read: the pongs pile up on the server until
  // the bound ends the connection, which the next write finds.
  auto flood = connect();
  ASSERT_TRUE(flood.hello());
  std::string batch;
  while (batch.size() < 64 * 1024) batch += "{\"type\":\"ping\"}\n";
  bool cut_off = false;
  for (std::size_t written = 0; written < 64u * 1024 * 1024; written += batch.size())
    if (!flood.send_bytes(batch)) {
      cut_off = true;
      break;
    }
  ASSERT_TRUE(cut_off);
  EXPECT_TRUE(flood.ends());
  EXPECT_TRUE(halvotest::eventually([&] { return state.connection_count() == 1; }));
  const std::size_t peak = peak_held.peak();
  const std::size_t resident_after = held_bytes();
  RecordProperty("resident_before_kib", std::to_string(resident_before / 1024));
  RecordProperty("peak_kib", std::to_string(peak / 1024));
  RecordProperty("resident_after_kib", std::to_string(resident_after / 1024));
  // The bound is 4 MiB of queued replies; the rest is slack for sockets and threads.
  EXPECT_LT(peak, resident_before + 64u * 1024 * 1024);
  EXPECT_LT(resident_after, resident_before + 32u * 1024 * 1024);

  // A game that reads nothing at all, not even its pushes: only it is dropped, at the push that
  // passes its bound, and the game that reads gets every push.
  auto stalled = welcomed();
  ASSERT_TRUE(halvotest::eventually([&] { return state.connection_count() == 2; }));
  namespace in = core::presence::incoming;
  const in::PresenceUpdate update{kBrunoId, "bruno", "in_game", "pixel-harvest",
                                  std::string(128, 'r')};
  std::size_t pushes = 0;
  while (state.connection_count() == 2 && pushes < 200'000) {
    sdk::forward_presence_event(state, update);
    ++pushes;
    auto got = reading.next_as<sm::FriendPresence>();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->rich_presence, update.rich_presence);
  }
  ASSERT_EQ(state.connection_count(), 1u);
  EXPECT_TRUE(stalled.ends());
  ASSERT_TRUE(reading.send(cm::Ping{}));
  EXPECT_TRUE(reading.next_as<sm::Pong>());
  EXPECT_EQ(log.count(std::string(sdk::kRepliesUnreadLog)), 2);
}

}  // namespace
