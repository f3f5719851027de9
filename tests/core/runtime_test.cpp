#include "core/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

using namespace std::chrono_literals;
namespace rt = halvolauncher::core::runtime;
namespace asio = halvolauncher::core::asio;
using halvolauncher::base::Result;

namespace {

rt::Options small(std::size_t workers = 2) {
  rt::Options o;
  o.worker_threads = workers;
  o.blocking_idle_timeout = 200ms;
  return o;
}

// Waits up to 10 s for the condition.
template <class F>
bool wait_for(F done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// The threads of this process whose name is `name`.
std::size_t threads_named(const std::string& name) {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++n;
  }
  return n;
}

asio::awaitable<int> add_later(int a, int b) {
  co_await rt::sleep_for(10ms);
  co_return a + b;
}

}  // namespace

TEST(Runtime, SpawnRunsFunctionsAndCoroutinesOnWorkers) {
  rt::Runtime r(small(3));
  EXPECT_EQ(r.worker_count(), 3u);
  auto caller = std::this_thread::get_id();
  auto f = r.spawn([&] { return std::this_thread::get_id(); });
  EXPECT_NE(f.get(), caller);
  EXPECT_EQ(r.spawn(add_later(2, 3)).get(), 5);

  auto thrower = []() -> asio::awaitable<int> {
    co_await rt::sleep_for(1ms);
    throw std::runtime_error("boom");
  };
  auto failed = r.spawn(thrower());
  EXPECT_THROW(failed.get(), std::runtime_error);
  // The worker survives a throwing task.
  EXPECT_EQ(r.spawn([] { return 7; }).get(), 7);
}

TEST(Runtime, DefaultWorkerCountIsOnePerCore) {
  rt::Runtime r;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(r.worker_count(), cores);
  EXPECT_EQ(rt::default_worker_threads(), r.worker_count());
  // The process runs exactly that many io threads.
  EXPECT_TRUE(wait_for([&] { return threads_named("runtime-io") == r.worker_count(); }))
      << threads_named("runtime-io");
  // Work spread over more coroutines than workers still all completes on them.
  std::vector<std::future<int>> sums;
  for (int i = 0; i < 16; ++i) sums.push_back(r.spawn(add_later(i, 1)));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sums[i].get(), i + 1);
}

TEST(Runtime, BlockingPoolStartsNoThreadUntilWorkComesAndRetiresIdleOnes) {
  rt::Runtime r(small(2));
  // Async work and timers run on the io workers alone.
  EXPECT_EQ(r.spawn([] { return thread_name(); }).get(), "runtime-io");
  EXPECT_EQ(r.spawn(add_later(1, 2)).get(), 3);
  std::atomic<int> ticks{0};
  auto t = rt::every(r, 1ms, [&] { ++ticks; });
  EXPECT_TRUE(wait_for([&] { return ticks >= 3; }));
  t.cancel();
  EXPECT_EQ(r.blocking_thread_count(), 0u);

  auto inside =
      r.spawn_blocking([&] { return std::pair(thread_name(), r.blocking_thread_count()); });
  EXPECT_EQ(inside.get(), std::pair(std::string("runtime-block"), std::size_t{1}));
  // Idle for the time-out (200 ms here), the thread retires.
  EXPECT_TRUE(wait_for([&] { return r.blocking_thread_count() == 0; }));
}

TEST(Runtime, BlockingPoolGrowsPastItsCoreOnlyForWorkThatWaits) {
  struct Case {
    std::chrono::milliseconds grow_delay;
    int running_at_once;  // of 6 jobs that each wait until that many run together
  };
  for (const Case c : {Case{1h, 2}, Case{20ms, 6}}) {
    SCOPED_TRACE(c.grow_delay.count());
    auto o = small(1);
    o.core_blocking_threads = 2;
    o.blocking_grow_delay = c.grow_delay;
    rt::Runtime r(o);
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::vector<std::future<void>> jobs;
    for (int i = 0; i < 6; ++i)
      jobs.push_back(r.spawn_blocking([&] {
        ++inside;
        while (!release) std::this_thread::sleep_for(1ms);
      }));
    EXPECT_TRUE(wait_for([&] { return inside == c.running_at_once; })) << inside;
    EXPECT_EQ(r.blocking_thread_count(), static_cast<std::size_t>(c.running_at_once));
    EXPECT_EQ(r.blocking_work_pending(), 6u);
    release = true;
    for (auto& j : jobs) j.get();
    EXPECT_EQ(inside.load(), 6);
    EXPECT_LE(r.blocking_thread_count(), static_cast<std::size_t>(c.running_at_once));
  }
}

TEST(Runtime, SpawnBlockingGrowsThePoolForConcurrentBlockingWork) {
  rt::Runtime r(small(1));
  constexpr int kTasks = 40;
  std::atomic<int> inside{0};
  std::atomic<int> peak{0};
  std::atomic<bool> release{false};
  std::vector<std::future<int>> futures;
  for (int i = 0; i < kTasks; ++i) {
    futures.push_back(r.spawn_blocking([&, i] {
      int now = ++inside;
      int p = peak.load();
      while (now > p && !peak.compare_exchange_weak(p, now)) {
      }
      while (!release) std::this_thread::sleep_for(1ms);
      --inside;
      return i;
    }));
  }
  // Every task blocks until all of them run at once: only an elastic pool gets there.
  auto until = std::chrono::steady_clock::now() + 10s;
  while (peak < kTasks && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  release = true;
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(futures[i].get(), i);
  EXPECT_EQ(peak.load(), kTasks);
  EXPECT_GE(r.blocking_thread_count(), static_cast<std::size_t>(kTasks));

  // Idle threads retire (idle time-out 200 ms here), and the pool grows again on demand.
  until = std::chrono::steady_clock::now() + 10s;
  while (r.blocking_thread_count() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(r.blocking_thread_count(), 0u);
  EXPECT_EQ(r.spawn_blocking([] { return 5; }).get(), 5);
}

TEST(Runtime, BlockingPoolHonoursItsMaximumAndQueuesTheRest) {
  auto o = small(1);
  o.max_blocking_threads = 3;
  rt::Runtime r(o);
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::atomic<int> inside{0}, peak{0};
  std::vector<std::future<void>> futures;
  for (int i = 0; i < 12; ++i) {
    futures.push_back(r.spawn_blocking([&] {
      int now = ++inside;
      int p = peak.load();
      while (now > p && !peak.compare_exchange_weak(p, now)) {
      }
      std::this_thread::sleep_for(5ms);
      --inside;
      std::lock_guard lock(mu);
      threads.insert(std::this_thread::get_id());
    }));
  }
  for (auto& f : futures) f.get();
  EXPECT_LE(peak.load(), 3);
  EXPECT_LE(threads.size(), 3u);
}

TEST(Runtime, RunBlockingResumesTheCoroutineWithTheResult) {
  rt::Runtime r(small());
  auto task = [&]() -> asio::awaitable<std::string> {
    auto worker = std::this_thread::get_id();
    auto blocking = co_await r.run_blocking([] { return std::this_thread::get_id(); });
    EXPECT_NE(blocking, worker);
    co_await r.run_blocking([] {});  // void form
    std::string s = co_await r.run_blocking([] { return std::string("done"); });
    co_return s;
  };
  EXPECT_EQ(r.spawn(task()).get(), "done");

  auto throwing = [&]() -> asio::awaitable<int> {
    co_return co_await r.run_blocking([]() -> int { throw std::logic_error("bad"); });
  };
  EXPECT_THROW(r.spawn(throwing()).get(), std::logic_error);
}

TEST(Runtime, BlockOnGivesPlainThreadsTheResult) {
  rt::Runtime r(small());
  Result<int> v = r.block_on(add_later(20, 22));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 42);

  // A Result stays a Result (no nesting).
  auto failing = []() -> asio::awaitable<Result<int>> {
    co_return halvolauncher::base::fail("falhou");
  };
  Result<int> e = r.block_on(failing());
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().message(), "falhou");

  auto blocking = [&]() -> asio::awaitable<int> {
    co_return co_await r.run_blocking([] { return 9; });
  };
  EXPECT_EQ(r.block_on(blocking()).value_or(0), 9);

  auto nothing = []() -> asio::awaitable<void> { co_return; };
  EXPECT_TRUE(r.block_on(nothing()).has_value());
}

TEST(Runtime, BlockOnFailsWhenTheRuntimeShutsDownFirst) {
  rt::Runtime r(small());
  auto forever = []() -> asio::awaitable<int> {
    co_await rt::sleep_for(1h);
    co_return 1;
  };
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    r.shutdown(1s);
  });
  auto v = r.block_on(forever());
  stopper.join();
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().causes().back(), rt::kShutDownCause);
  // After shut-down: at once.
  auto again = r.block_on(forever());
  EXPECT_FALSE(again.has_value());
}

TEST(Runtime, TimersFireOnceOrRepeatedlyUntilCancelled) {
  rt::Runtime r(small());
  std::atomic<int> once{0}, ticks{0};
  auto start = std::chrono::steady_clock::now();
  std::atomic<std::chrono::steady_clock::duration::rep> fired_after{0};
  auto t1 = rt::after(r, 30ms, [&] {
    fired_after = (std::chrono::steady_clock::now() - start).count();
    ++once;
  });
  auto t2 = rt::every(r, 10ms, [&] { ++ticks; });
  auto until = std::chrono::steady_clock::now() + 5s;
  while ((once == 0 || ticks < 5) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(once.load(), 1);
  EXPECT_GE(std::chrono::steady_clock::duration(fired_after.load()), 30ms);
  EXPECT_GE(ticks.load(), 5);
  t2.cancel();
  EXPECT_FALSE(t2.active());
  int after_cancel = ticks.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks.load(), after_cancel);  // nothing runs once cancel() returned

  // Dropping a timer before it fires cancels it.
  std::atomic<bool> dropped_fired{false};
  {
    auto t3 = rt::after(r, 20ms, [&] { dropped_fired = true; });
  }
  std::this_thread::sleep_for(60ms);
  EXPECT_FALSE(dropped_fired.load());
}

TEST(Runtime, TimerCallbackMayCancelItsOwnTimer) {
  rt::Runtime r(small());
  std::atomic<int> ticks{0};
  rt::Timer t;
  // `t` is written by the callback's cancel() and by this thread (assignment, destruction):
  // both under `mu`, and this thread touches it again only once the callback said it is done.
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  {
    std::lock_guard lock(mu);
    t = rt::every(r, 5ms, [&] {
      if (++ticks == 3) {
        std::lock_guard l(mu);
        t.cancel();  // from inside: no deadlock
        cancelled = true;
        cv.notify_all();
      }
    });
  }
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return cancelled; }));
    EXPECT_FALSE(t.active());
    t = rt::Timer();
  }
  // A later timer of the same runtime fires well after the cancelled one's next ticks were due.
  std::promise<void> marker_fired;
  auto marker = rt::after(r, 40ms, [&] { marker_fired.set_value(); });
  ASSERT_EQ(marker_fired.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_EQ(ticks.load(), 3);
}

TEST(Runtime, IntervalTicksAtOnceThenEveryPeriod) {
  rt::Runtime r(small());
  // The first tick does not wait for a period: with an hour's period it still comes.
  auto first = r.spawn([]() -> asio::awaitable<void> {
    rt::Interval iv(co_await asio::this_coro::executor, 1h);
    co_await iv.tick();
  }());
  ASSERT_EQ(first.wait_for(60s), std::future_status::ready);
  first.get();
  // The next ones come a period apart.
  auto task = []() -> asio::awaitable<std::chrono::steady_clock::duration> {
    rt::Interval iv(co_await asio::this_coro::executor, 20ms);
    co_await iv.tick();
    auto start = std::chrono::steady_clock::now();
    co_await iv.tick();
    co_await iv.tick();
    co_return std::chrono::steady_clock::now() - start;
  };
  auto took = r.spawn(task()).get();
  EXPECT_GE(took, 40ms);
}

TEST(Runtime, ShutdownAbandonsAStuckTaskWithinTheLimit) {
  // The abandoned threads outlive this test's frame: the flag they poll and the count of those
  // that got past it are shared with them, not on the stack.
  struct Stuck {
    std::atomic<bool> release{false};
    std::atomic<int> left{0};
  };
  auto stuck_state = std::make_shared<Stuck>();
  auto start = std::chrono::steady_clock::now();
  rt::ShutdownReport report;
  std::future<int> queued;
  {
    auto o = small(2);
    o.max_blocking_threads = 1;
    rt::Runtime r(o);
    std::atomic<bool> started{false};
    auto stuck = r.spawn_blocking([&started, s = stuck_state] {
      started = true;
      while (!s->release) std::this_thread::sleep_for(1ms);
      ++s->left;
    });
    // A worker stuck inside a handler, too.
    std::atomic<bool> worker_started{false};
    auto stuck_worker = r.spawn([&worker_started, s = stuck_state] {
      worker_started = true;
      while (!s->release) std::this_thread::sleep_for(1ms);
      ++s->left;
    });
    while (!started || !worker_started) std::this_thread::sleep_for(1ms);
    queued = r.spawn_blocking([] { return 1; });  // waits behind the stuck one: dropped
    auto forever = []() -> asio::awaitable<void> { co_await rt::sleep_for(1h); };
    auto pending = r.spawn(forever());
    report = r.shutdown(200ms);
    EXPECT_TRUE(r.is_shut_down());
    // Work after shut-down is refused, not run.
    auto late = r.spawn_blocking([] { return 2; });
    EXPECT_THROW(late.get(), std::future_error);
  }
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 3s);
  EXPECT_FALSE(report.clean);
  EXPECT_EQ(report.abandoned_blocking, 1u);
  EXPECT_EQ(report.abandoned_workers, 1u);
  EXPECT_EQ(report.dropped_blocking, 1u);
  EXPECT_THROW(queued.get(), std::future_error);
  stuck_state->release = true;  // the abandoned threads finish later on their own
  for (auto until = std::chrono::steady_clock::now() + 30s;
       stuck_state->left < 2 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(stuck_state->left.load(), 2);
}

TEST(Runtime, CleanShutdownIsQuickAndIdempotent) {
  rt::Runtime r(small(4));
  auto t = rt::every(r, 1ms, [] {});
  auto start = std::chrono::steady_clock::now();
  auto report = r.shutdown(2s);
  EXPECT_TRUE(report.clean);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(r.shutdown(2s).clean);
}
