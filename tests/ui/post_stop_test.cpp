// The end of posting: once stop_accepting_posts() returns, no post that another thread had under
// way reaches the queue any more, so none can touch the application object while it goes. Each
// case runs in a process of its own, since the stop holds for the rest of a process.
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child.h"
#include "ui/post.h"

using namespace halvolauncher;

namespace {

// In a child process: posters on more threads than the machine has cores, so that some are
// always descheduled in the middle of a post, then the stop while they post, then every post
// queued by then dropped. Exits 1 when a post still reached the queue after that, 2 when the
// posters never got going.
int stop_while_threads_post() {
  static int argc = 1;
  static char arg0[] = "post_stop";
  static char* argv[] = {arg0, nullptr};
  QCoreApplication app(argc, argv);
  std::atomic<bool> done{false};
  std::atomic<int> posted{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  const int threads = 2 * static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
  for (int i = 0; i < threads; ++i)
    posters.emplace_back([&] {
      while (!done.load()) {
        ui::post([&ran] { ran.fetch_add(1); });
        posted.fetch_add(1);
      }
    });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (posted.load() < 8'000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ui::stop_accepting_posts();
  ui::drop_waiting_posts();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  done = true;
  for (auto& t : posters) t.join();
  if (posted.load() < 8'000) return 2;
  // What is queued now came after the stop had returned.
  QCoreApplication::sendPostedEvents();
  return ran.load() == 0 ? 0 : 1;
}

}  // namespace

TEST(PostStop, NoPostUnderWayReachesTheQueueAfterTheStopReturns) {
  for (int round = 0; round < 3; ++round) {
    const pid_t pid = halvotest::fork_child(stop_while_threads_post);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(halvotest::wait_exit(pid, std::chrono::seconds(120)), 0) << "round " << round;
  }
}
