#include "platform/ice.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace ice = halvolauncher::platform::ice;

bool nice_is_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libnice.so") != std::string::npos) return true;
  return false;
}

// The ICE library is opened by the first agent, not at start: the "p2p" thread alone (timers,
// posted work) maps nothing of it.
TEST(Ice, TheLibraryIsMappedOnlyOnceAnAgentIsMade) {
  std::mutex mu;
  std::condition_variable cv;
  bool ran = false;
  ice::post([&] {
    std::lock_guard lock(mu);
    ran = true;
    cv.notify_one();
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return ran; }));
  }
  EXPECT_FALSE(nice_is_mapped());

  std::string candidate;
  ice::Agent::Callbacks callbacks;
  callbacks.on_candidate = [&](std::string line) {
    std::lock_guard lock(mu);
    if (candidate.empty()) candidate = std::move(line);
    cv.notify_one();
  };
  std::unique_ptr<ice::Agent> agent;
  ice::post([&] {
    auto made = ice::Agent::create(true, {}, false, callbacks, {"127.0.0.1"});
    std::lock_guard lock(mu);
    if (made) agent = std::move(*made);
    ran = false;
    cv.notify_one();
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !ran; }));
    ASSERT_NE(agent, nullptr);
    // The opened library works: the agent gathers its host candidate on loopback.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !candidate.empty(); }));
  }
  EXPECT_NE(candidate.find("127.0.0.1"), std::string::npos) << candidate;
  EXPECT_TRUE(nice_is_mapped());
  ice::post([&] {
    agent.reset();
    std::lock_guard lock(mu);
    ran = true;
    cv.notify_one();
  });
  std::unique_lock lock(mu);
  EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return ran; }));
}

}  // namespace
