// The reply channel of one game connection, with a receiver that never reads: the bound on the
// queued bytes holds for the line being added.
#include "sdk_server/reply_channel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;

sdk::SharedLine line_of(std::size_t bytes) {
  return std::make_shared<const std::string>(std::string(bytes - 1, 'x') + "\n");
}

std::size_t cost(std::size_t bytes) { return bytes + sdk::kQueuedLineOverhead; }

TEST(ReplyChannel, ALineIsTakenOnlyWhileTheQueueWithItStaysWithinTheBound) {
  constexpr std::size_t kLimit = 4'096;
  struct Case {
    const char* name;
    std::vector<std::size_t> taken;  // line sizes queued first, all within the bound
    std::size_t last;                // then this one
    bool last_taken;
  };
  const std::vector<Case> cases = {
      {"the line fills the room exactly", {1'000, 1'000}, kLimit - 2 * cost(1'000) - 96, true},
      {"the line is one byte more than the room",
       {1'000, 1'000},
       kLimit - 2 * cost(1'000) - 95,
       false},
      {"a small line when the room is smaller than its overhead", {kLimit - 96 - 50}, 10, false},
      {"a line far larger than the room", {100}, 64 * 1024, false},
      {"the first line is taken whatever its size", {}, 64 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int overflows = 0;
    auto channel = sdk::ReplyChannel::create([&] { ++overflows; }, kLimit);
    std::size_t queued = 0;
    for (std::size_t bytes : c.taken) {
      ASSERT_TRUE(channel.sender.send_line(line_of(bytes)));
      queued += cost(bytes);
      ASSERT_EQ(channel.sender.queued_bytes(), queued);
      ASSERT_LE(channel.sender.queued_bytes(), kLimit);
    }
    EXPECT_EQ(channel.sender.send_line(line_of(c.last)), c.last_taken);
    EXPECT_EQ(channel.sender.overflowed(), !c.last_taken);
    EXPECT_EQ(overflows, c.last_taken ? 0 : 1);
    if (c.last_taken) {
      // Nothing was read: the queue holds the lines, within the bound unless the line was alone.
      EXPECT_EQ(channel.sender.queued_bytes(), queued + cost(c.last));
      if (!c.taken.empty()) {
        EXPECT_LE(channel.sender.queued_bytes(), kLimit);
      }
    } else {
      // Cut off at that line: the queue is dropped and every later send fails.
      EXPECT_EQ(channel.sender.queued_bytes(), 0u);
      EXPECT_FALSE(channel.sender.send_line(line_of(10)));
      EXPECT_EQ(overflows, 1);
      std::vector<sdk::SharedLine> lines;
      EXPECT_FALSE(channel.receiver.receive_some(lines, 64 * 1024));
    }
  }
}

}  // namespace
