// One job at a time with one trailing run, under requests from many threads while the job runs.
#include "base/single_flight.h"

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using halvolauncher::base::SingleFlight;

TEST(SingleFlight, RequestsDuringARunGiveOneMoreRunAndNoneAfterwards) {
  SingleFlight flight;
  std::atomic<int> runs = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;

  ASSERT_TRUE(flight.begin());
  std::thread job([&] {
    bool first = true;
    do {
      ++runs;
      if (first) {
        first = false;
        started.set_value();
        released.wait();  // requests pile up while the first run is held here
      }
    } while (flight.end());
  });
  started.get_future().wait();

  // A burst from several threads while the first run is held: none starts a job.
  std::atomic<int> starts = 0;
  std::vector<std::thread> burst;
  for (int t = 0; t < 8; ++t)
    burst.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) starts += flight.begin() ? 1 : 0;
    });
  for (auto& b : burst) b.join();
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(flight.running());

  release.set_value();
  job.join();
  // The first run and one trailing run for the whole burst.
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(flight.running());

  // Idle again: the next request starts a job, and without requests it runs once.
  ASSERT_TRUE(flight.begin());
  EXPECT_FALSE(flight.end());
  EXPECT_FALSE(flight.running());
}

// A run that was to start and never will (its post dropped) owes nothing: the next request
// starts a job at once instead of waiting for a run that never ends.
TEST(SingleFlight, AnAbandonedRunLeavesNothingInFlight) {
  SingleFlight flight;
  ASSERT_TRUE(flight.begin());
  EXPECT_FALSE(flight.begin());  // asks for one more run
  flight.abandon();
  EXPECT_FALSE(flight.running());
  ASSERT_TRUE(flight.begin());
  EXPECT_FALSE(flight.end());  // the ask before the abandon is gone with it
}

}  // namespace
