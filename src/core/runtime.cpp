#include "core/runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/thread_name.h"

namespace halvolauncher::core::runtime {

namespace detail {

// Everything the threads touch. Threads hold it by shared_ptr, so an abandoned thread keeps it
// alive after the Runtime is gone. The io_context is the first member: destroyed last, after the
// queued jobs whose handlers may still post to it.
struct Impl {
  using Clock = std::chrono::steady_clock;
  struct Queued {
    std::move_only_function<void()> job;
    Clock::time_point since;  // when it was queued
  };

  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  asio::steady_timer grow_timer{io};  // used under `mu`
  bool grow_armed = false;

  std::mutex mu;
  std::condition_variable exited;  // a thread left its loop
  bool stopping = false;

  std::vector<std::thread> workers;
  std::vector<bool> worker_done;
  std::size_t live_workers = 0;

  std::condition_variable job_ready;
  std::deque<Queued> queue;
  std::unordered_map<std::uint64_t, std::thread> blocking;
  std::vector<std::thread> retired;  // left their loop; joined by the next spawner or shutdown
  std::uint64_t next_id = 0;
  std::size_t idle = 0;
  std::size_t running = 0;
  std::size_t core_blocking = 4;
  std::size_t max_blocking = 512;
  std::chrono::milliseconds grow_delay{20};
  std::chrono::milliseconds idle_timeout{3'000};

  explicit Impl(int concurrency_hint) : io(concurrency_hint) {}
};

namespace {

void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads)
    if (t.joinable()) t.join();
  threads.clear();
}

void worker_loop(const std::shared_ptr<Impl>& self, std::size_t index) {
  platform::set_current_thread_name("runtime-io");
  for (;;) {
    try {
      self->io.run();
      break;
    } catch (...) {
      // A handler threw; the task is lost, the worker goes on.
    }
  }
  std::lock_guard lock(self->mu);
  self->worker_done[index] = true;
  --self->live_workers;
  self->exited.notify_all();
}

void blocking_loop(const std::shared_ptr<Impl>& self, std::uint64_t id) {
  platform::set_current_thread_name("runtime-block");
  std::unique_lock lock(self->mu);
  for (;;) {
    if (self->stopping) break;
    if (!self->queue.empty()) {
      auto job = std::move(self->queue.front().job);
      self->queue.pop_front();
      ++self->running;
      lock.unlock();
      try {
        job();
      } catch (...) {
        // Jobs carry their own exceptions to their futures; nothing reaches here by design.
      }
      job = nullptr;  // its captures go before the lock is taken again
      lock.lock();
      --self->running;
      continue;
    }
    ++self->idle;
    bool woke = self->job_ready.wait_for(lock, self->idle_timeout,
                                         [&] { return self->stopping || !self->queue.empty(); });
    --self->idle;
    if (!woke) break;  // idle too long: retire
  }
  auto it = self->blocking.find(id);
  if (it != self->blocking.end()) {
    self->retired.push_back(std::move(it->second));
    self->blocking.erase(it);
  }
  self->exited.notify_all();
}

// Under `mu`.
void start_blocking_thread(const std::shared_ptr<Impl>& self) {
  auto id = self->next_id++;
  self->blocking.emplace(id, std::thread([self, id] { blocking_loop(self, id); }));
}

void check_growth(const std::weak_ptr<Impl>& weak, const boost::system::error_code& ec);

// Under `mu`: checks again after the grow delay whether queued work still waits.
void arm_growth(const std::shared_ptr<Impl>& self) {
  if (self->grow_armed || self->stopping) return;
  self->grow_armed = true;
  self->grow_timer.expires_after(self->grow_delay);
  // Weakly held: the timer's handler lives in the io_context that the Impl owns.
  self->grow_timer.async_wait([weak = std::weak_ptr<Impl>(self)](
                                  const boost::system::error_code& ec) { check_growth(weak, ec); });
}

// Work that has waited the grow delay with no thread free for it gets more threads: as many as
// wait, at most as many again as the pool has, within the maximum.
void check_growth(const std::weak_ptr<Impl>& weak, const boost::system::error_code& ec) {
  auto self = weak.lock();
  if (!self || ec) return;
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(self->mu);
    self->grow_armed = false;
    if (self->stopping || self->queue.size() <= self->idle) return;
    const auto waited = Impl::Clock::now() - self->queue.front().since;
    if (waited >= self->grow_delay) {
      const std::size_t room =
          self->max_blocking - std::min(self->max_blocking, self->blocking.size());
      const std::size_t add = std::min(
          {self->queue.size() - self->idle, std::max<std::size_t>(1, self->blocking.size()), room});
      for (std::size_t i = 0; i < add; ++i) start_blocking_thread(self);
    }
    if (self->blocking.size() < self->max_blocking) arm_growth(self);
    retired.swap(self->retired);
  }
  join_all(retired);
}

}  // namespace
}  // namespace detail

std::size_t default_worker_threads() {
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

Runtime::Runtime(Options options) : hub_(std::make_shared<detail::WaitHub>()), options_(options) {
  std::size_t n = options_.worker_threads;
  if (n == 0) n = default_worker_threads();
  options_.worker_threads = n;
  impl_ = std::make_shared<detail::Impl>(static_cast<int>(n));
  impl_->max_blocking = std::max<std::size_t>(1, options_.max_blocking_threads);
  impl_->core_blocking =
      std::clamp<std::size_t>(options_.core_blocking_threads, 1, impl_->max_blocking);
  impl_->grow_delay = options_.blocking_grow_delay;
  impl_->idle_timeout = options_.blocking_idle_timeout;
  impl_->guard.emplace(impl_->io.get_executor());
  std::lock_guard lock(impl_->mu);
  impl_->worker_done.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    impl_->workers.emplace_back([self = impl_, i] { detail::worker_loop(self, i); });
    ++impl_->live_workers;
  }
}

Runtime::~Runtime() { shutdown(options_.drop_timeout); }

asio::any_io_executor Runtime::executor() const { return impl_->io.get_executor(); }
asio::io_context& Runtime::io_context() { return impl_->io; }
std::size_t Runtime::worker_count() const { return options_.worker_threads; }

std::size_t Runtime::blocking_thread_count() const {
  std::lock_guard lock(impl_->mu);
  return impl_->blocking.size();
}

std::size_t Runtime::blocking_work_pending() const {
  std::lock_guard lock(impl_->mu);
  return impl_->queue.size() + impl_->running;
}

bool Runtime::is_shut_down() const {
  std::lock_guard lock(impl_->mu);
  return impl_->stopping;
}

bool Runtime::post_work(std::move_only_function<void()> job) {
  if (is_shut_down()) return false;
  asio::post(impl_->io, std::move(job));
  return true;
}

bool Runtime::submit_blocking(std::move_only_function<void()> job) {
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopping) return false;
    impl_->queue.push_back({std::move(job), detail::Impl::Clock::now()});
    if (impl_->queue.size() <= impl_->idle) {
      impl_->job_ready.notify_one();
    } else if (impl_->blocking.size() < impl_->core_blocking) {
      detail::start_blocking_thread(impl_);
    } else if (impl_->blocking.size() < impl_->max_blocking) {
      detail::arm_growth(impl_);
    }
    retired.swap(impl_->retired);
  }
  detail::join_all(retired);
  return true;
}

ShutdownReport Runtime::shutdown(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto& s = *impl_;
  ShutdownReport report;
  std::deque<detail::Impl::Queued> dropped;
  {
    std::lock_guard lock(s.mu);
    if (s.stopping) return report;
    s.stopping = true;
    dropped.swap(s.queue);
  }
  report.dropped_blocking = dropped.size();
  {
    std::lock_guard lock(hub_->mu);
    hub_->stopped = true;
  }
  hub_->cv.notify_all();
  {
    std::lock_guard lock(s.mu);
    s.grow_timer.cancel();
  }
  s.guard.reset();
  s.io.stop();
  s.job_ready.notify_all();
  dropped.clear();  // their futures report broken promises

  std::vector<std::thread> to_join;
  {
    std::unique_lock lock(s.mu);
    s.exited.wait_until(lock, deadline, [&] { return s.live_workers == 0 && s.blocking.empty(); });
    report.abandoned_workers = s.live_workers;
    report.abandoned_blocking = s.blocking.size();
    report.clean = report.abandoned_workers == 0 && report.abandoned_blocking == 0;
    for (std::size_t i = 0; i < s.workers.size(); ++i) {
      if (s.worker_done[i])
        to_join.push_back(std::move(s.workers[i]));
      else
        s.workers[i].detach();
    }
    for (auto& [id, t] : s.blocking) t.detach();
    for (auto& t : s.retired) to_join.push_back(std::move(t));
    s.retired.clear();
  }
  detail::join_all(to_join);
  return report;
}

// ---- timers ----

struct Timer::State {
  std::shared_ptr<void> keep;  // the runtime internals: the io_context outlives the timer
  asio::strand<asio::any_io_executor> strand;
  asio::steady_timer timer;
  std::function<void()> fn;
  std::chrono::steady_clock::duration period{};
  bool repeat = false;
  std::atomic<bool> cancelled{false};
  std::mutex run_mu;  // held while fn runs
  std::atomic<std::thread::id> runner{};

  State(std::shared_ptr<void> k, asio::any_io_executor ex)
      : keep(std::move(k)), strand(asio::make_strand(ex)), timer(strand) {}
};

namespace {

void arm(const std::shared_ptr<Timer::State>& st) {
  std::weak_ptr<Timer::State> weak = st;
  st->timer.async_wait([weak](const boost::system::error_code& ec) {
    auto s = weak.lock();
    if (!s || ec || s->cancelled) return;
    {
      std::lock_guard lock(s->run_mu);
      if (s->cancelled) return;
      s->runner = std::this_thread::get_id();
      try {
        s->fn();
      } catch (...) {
      }
      s->runner = std::thread::id{};
    }
    if (!s->repeat || s->cancelled) return;
    auto now = std::chrono::steady_clock::now();
    auto next = s->timer.expiry() + s->period;
    if (next <= now) next = now + s->period;
    s->timer.expires_at(next);
    arm(s);
  });
}

std::shared_ptr<Timer::State> start(Runtime& rt, std::shared_ptr<void> keep,
                                    std::chrono::steady_clock::duration d, std::function<void()> fn,
                                    bool repeat) {
  auto st = std::make_shared<Timer::State>(std::move(keep), rt.executor());
  st->fn = std::move(fn);
  st->period = d;
  st->repeat = repeat;
  if (rt.is_shut_down()) {
    st->cancelled = true;
    return st;
  }
  // Handlers hold the state weakly: the Timer handle owns it, and a handler left in a stopped
  // io_context must not keep the io_context's owner alive through it.
  std::weak_ptr<Timer::State> weak = st;
  asio::post(st->strand, [weak, d] {
    auto s = weak.lock();
    if (!s || s->cancelled) return;
    s->timer.expires_after(d);
    arm(s);
  });
  return st;
}

}  // namespace

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
  if (!state_) return;
  auto st = std::move(state_);
  st->cancelled = true;
  // Wait for a callback that is running right now, unless it is the caller. Dropping the last
  // reference destroys the asio timer, which cancels its pending wait.
  if (st->runner.load() != std::this_thread::get_id()) std::lock_guard lock(st->run_mu);
}

bool Timer::active() const { return state_ && !state_->cancelled; }

Timer after(Runtime& rt, std::chrono::steady_clock::duration delay, std::function<void()> fn) {
  return Timer(start(rt, rt.keepalive(), delay, std::move(fn), false));
}

Timer every(Runtime& rt, std::chrono::steady_clock::duration period, std::function<void()> fn) {
  return Timer(start(rt, rt.keepalive(), period, std::move(fn), true));
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  co_await t.async_wait(asio::use_awaitable);
}

Interval::Interval(asio::any_io_executor ex, std::chrono::steady_clock::duration period)
    : timer_(std::move(ex)), period_(period) {}

asio::awaitable<void> Interval::tick() {
  auto now = std::chrono::steady_clock::now();
  if (!next_) {
    next_ = now + period_;
    co_return;
  }
  timer_.expires_at(*next_);
  co_await timer_.async_wait(asio::use_awaitable);
  now = std::chrono::steady_clock::now();
  *next_ += period_;
  if (*next_ <= now) *next_ = now + period_;
}

void Interval::reset() { next_ = std::chrono::steady_clock::now() + period_; }

}  // namespace halvolauncher::core::runtime
