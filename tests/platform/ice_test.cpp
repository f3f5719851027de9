#include "platform/ice.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback_udp.h"
#include "support/notification_sink.h"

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

// Datagrams sent together arrive as the same datagrams, in order, whatever their sizes: runs of
// one size go out as one segmented message, and a datagram that cannot extend a run (longer,
// empty, or past a message's size) starts another.
TEST(Ice, DatagramsSentTogetherArriveAsTheyWereSent) {
  using Datagram = halvotest::Datagram;
  auto sized = [](std::initializer_list<std::pair<std::size_t, std::size_t>> runs) {
    std::vector<Datagram> out;
    for (const auto& [count, size] : runs)
      for (std::size_t i = 0; i < count; ++i) {
        Datagram d(size);
        for (std::size_t k = 0; k < size; ++k) d[k] = static_cast<std::uint8_t>(out.size() * 7 + k);
        out.push_back(std::move(d));
      }
    return out;
  };
  const struct {
    const char* name;
    std::vector<Datagram> datagrams;
  } cases[] = {
      {"one datagram", sized({{1, 1200}})},
      {"one size", sized({{12, 1200}})},
      {"a shorter one ends a run", sized({{3, 1200}, {1, 600}, {3, 1200}})},
      {"a longer one starts a run", sized({{2, 600}, {2, 1200}})},
      {"empty datagrams", sized({{2, 100}, {1, 0}, {2, 100}, {1, 0}})},
      {"more bytes than one message holds", sized({{50, 1400}})},
      {"more datagrams than one call sends", sized({{150, 64}})},
      {"every size different", sized({{1, 5}, {1, 900}, {1, 1}, {1, 1400}, {1, 77}})},
  };
  halvotest::LoopbackUdp receiver(false);
  auto sender = halvotest::on_ice_loop([] {
    return std::shared_ptr<ice::UdpSocket>(
        ice::UdpSocket::bind_loopback([](std::span<const std::uint8_t>, const std::string&) {
        }).value());
  });
  std::vector<Datagram> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::span<const std::uint8_t>> batch(c.datagrams.begin(), c.datagrams.end());
    EXPECT_EQ(sender->send_all(batch, receiver.address()), batch.size());
    expected.insert(expected.end(), c.datagrams.begin(), c.datagrams.end());
    ASSERT_TRUE(halvotest::eventually([&] { return receiver.count() >= expected.size(); }));
    // The sizes first, which say briefly where datagrams were merged or cut; then the bytes.
    const auto received = receiver.received();
    auto sizes = [](const std::vector<Datagram>& list) {
      std::vector<std::size_t> out;
      for (const auto& d : list) out.push_back(d.size());
      return out;
    };
    ASSERT_EQ(sizes(received), sizes(expected));
    EXPECT_TRUE(received == expected);
  }
  halvotest::on_ice_loop([&] {
    sender.reset();
    return 0;
  });
}

// Two agents on loopback, connected; `b` records what its callbacks saw, in order: 'd' for a
// datagram, 'e' for the end of a turn's datagrams.
struct ConnectedPair {
  ConnectedPair() {
    auto callbacks = [this](bool is_a) {
      ice::Agent::Callbacks cb;
      cb.on_candidate = [this, is_a](std::string line) {
        // Both agents live on the "p2p" thread, as does this callback.
        auto& other = is_a ? b : a;
        if (other)
          (void)other->add_remote_candidate(line);
        else
          (is_a ? early_a : early_b).push_back(std::move(line));
      };
      cb.on_connected = [this] {
        std::lock_guard lock(mutex);
        ++connected;
        changed.notify_all();
      };
      if (!is_a) {
        cb.on_datagram = [this](std::span<const std::uint8_t>) { record('d'); };
        cb.on_batch_end = [this] { record('e'); };
      }
      return cb;
    };
    halvotest::on_ice_loop([&] {
      a = ice::Agent::create(true, {}, false, callbacks(true), {"127.0.0.1"}).value();
      b = ice::Agent::create(false, {}, false, callbacks(false), {"127.0.0.1"}).value();
      (void)a->set_remote_credentials(b->local_credentials());
      (void)b->set_remote_credentials(a->local_credentials());
      for (const auto& line : early_a) (void)b->add_remote_candidate(line);
      for (const auto& line : early_b) (void)a->add_remote_candidate(line);
      return 0;
    });
  }
  ~ConnectedPair() {
    halvotest::on_ice_loop([&] {
      a.reset();
      b.reset();
      return 0;
    });
  }
  void record(char c) {
    std::lock_guard lock(mutex);
    events.push_back(c);
    changed.notify_all();
  }
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
  }
  std::string seen() {
    std::lock_guard lock(mutex);
    return events;
  }

  std::unique_ptr<ice::Agent> a, b;
  std::vector<std::string> early_a, early_b;
  std::mutex mutex;
  std::condition_variable changed;
  int connected = 0;
  std::string events;
};

// The datagrams that one turn of the loop takes in are followed by one end of the batch, before
// the loop waits again; a turn that took in none (posted work) ends no batch.
TEST(Ice, ATurnsDatagramsEndWithOneBatchEnd) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.wait([&] { return pair.connected == 2; }));
  const std::vector<std::uint8_t> d(300, 0x5a);
  // Each datagram alone: its own turn, so its own end.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(pair.a->send(d));
    ASSERT_TRUE(pair.wait([&] { return pair.events.size() == std::size_t(2 * i); }));
  }
  EXPECT_EQ(pair.seen(), "dedede");

  // Twenty that wait while the loop is busy: one turn takes them all, and ends once.
  std::promise<void> holding, release;
  ice::post([&] {
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(pair.a->send(d));
  release.set_value();
  ASSERT_TRUE(pair.wait([&] { return pair.events.size() >= 6 + 21; }));
  halvotest::on_ice_loop([] { return 0; });  // a turn of posted work only
  halvotest::on_ice_loop([] { return 0; });
  EXPECT_EQ(pair.seen(), "dedede" + std::string(20, 'd') + "e");
}

}  // namespace
