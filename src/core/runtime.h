#pragma once

// The background runtime: worker threads running one io_context for async protocol work
// (sockets, timers, coroutines) and a separate elastic pool for blocking work (HTTP calls, file
// work, hashing, decoding) that starts its threads when work comes and retires them when idle. One
// Runtime is built at start-up and passed by reference to whoever spawns work; there is no global
// instance.
//
// Thread safety: every member may be called from any thread.
// Shut-down: shutdown(limit) stops accepting work, stops the io_context (pending coroutines
// are dropped at their next suspension point), drops blocking work that has not started and
// waits up to the limit for running handlers and blocking functions. Whatever still runs then is
// abandoned: its threads are detached and keep the runtime's internals alive until they return.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "core/asio.h"

namespace halvolauncher::core::runtime {

// The io workers the runtime runs when Options::worker_threads is 0: one per processor core (at
// least one). An idle one costs its thread and next to no memory: measured idle, the launcher
// with 15 of them is within 0.3 MB of its resident size with 2.
std::size_t default_worker_threads();

// The blocking pool starts with no thread. Work that finds no idle thread starts one at once while
// the pool has fewer than core_blocking_threads; past that, the pool grows only for work that has
// waited blocking_grow_delay in the queue, at most doubling per delay, up to max_blocking_threads.
// A thread idle for blocking_idle_timeout retires.
struct Options {
  std::size_t worker_threads = 0;  // 0 = default_worker_threads()
  std::size_t core_blocking_threads = 4;
  std::size_t max_blocking_threads = 512;
  std::chrono::milliseconds blocking_grow_delay{20};
  std::chrono::milliseconds blocking_idle_timeout{3'000};  // an idle blocking thread retires
  std::chrono::milliseconds drop_timeout{5'000};  // the limit used when dropped without shutdown()
};

// The outcome of shutdown().
struct ShutdownReport {
  bool clean = true;                   // everything finished within the limit
  std::size_t abandoned_workers = 0;   // io threads still inside a handler at the limit
  std::size_t abandoned_blocking = 0;  // blocking functions still running at the limit
  std::size_t dropped_blocking = 0;    // blocking functions that never started
};

namespace detail {
struct Impl;
// Where block_on callers wait: woken when a result arrives and when the runtime shuts down.
struct WaitHub {
  std::mutex mu;
  std::condition_variable cv;
  bool stopped = false;
};
template <class T>
struct IsAwaitable : std::false_type {};
template <class T, class E>
struct IsAwaitable<asio::awaitable<T, E>> : std::true_type {};
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, base::Error>> : std::true_type {};
}  // namespace detail

// block_on's return type: a Result<U> stays as it is, anything else V becomes Result<V>.
template <class T>
using BlockResult = std::conditional_t<detail::IsResult<T>::value, T, base::Result<T>>;

// The text of the error that block_on gives when the runtime is shut down before the result.
inline constexpr const char* kShutDownCause = "runtime is shut down";

class Runtime {
 public:
  explicit Runtime(Options options = {});
  ~Runtime();  // shutdown(options.drop_timeout) unless already shut down
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The executor of the io_context, for sockets, timers and co_spawn.
  asio::any_io_executor executor() const;
  asio::io_context& io_context();
  std::size_t worker_count() const;
  // Threads of the blocking pool right now (running or idle).
  std::size_t blocking_thread_count() const;
  // Blocking functions queued or running right now (0: the pool has nothing to do).
  std::size_t blocking_work_pending() const;

  // True once shutdown() has begun; spawning then does nothing (the returned futures report
  // std::future_errc::broken_promise).
  bool is_shut_down() const;

  // Runs a function on a worker thread. Workers run async work: never block inside.
  template <class F>
  auto spawn(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>&>>
  requires std::invocable < std::decay_t<F>
  & > ;

  // Runs a coroutine on the workers. The future holds its result or its exception.
  template <class T>
  std::future<T> spawn(asio::awaitable<T> task);

  // Runs a blocking function on the blocking pool; the future holds its result or exception.
  template <class F>
  auto spawn_blocking(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>&>>;

  // The awaitable form: `co_await rt.run_blocking(fn)` suspends the coroutine while fn runs on
  // the blocking pool and resumes it on its own executor with fn's result (or rethrows).
  template <class F>
  auto run_blocking(F fn) -> asio::awaitable<std::invoke_result_t<F&>>;

  // For plain threads that need the result of async work: runs the coroutine on the workers and
  // waits for it. Fails with kShutDownCause when the runtime shuts down first. Never call it from
  // a worker thread. Exceptions of the coroutine are rethrown here.
  template <class T>
  BlockResult<T> block_on(asio::awaitable<T> task);

  // See the header comment. Safe to call more than once; later calls return at once.
  ShutdownReport shutdown(std::chrono::milliseconds limit);

  // Keeps the runtime's internals (the io_context) alive; held by objects bound to the
  // io_context that may outlive the Runtime object, such as Timer.
  std::shared_ptr<void> keepalive() const { return impl_; }

 private:
  bool submit_blocking(std::move_only_function<void()> job);
  bool post_work(std::move_only_function<void()> job);

  std::shared_ptr<detail::Impl> impl_;
  std::shared_ptr<detail::WaitHub> hub_;
  Options options_;
};

// A one-shot or repeating timer on the runtime's workers. The callback runs on a worker
// thread. Destroying or cancelling the Timer stops further callbacks (a callback already
// running finishes).
class Timer {
 public:
  Timer() = default;
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  ~Timer();

  void cancel();
  bool active() const;

  struct State;

 private:
  friend Timer after(Runtime&, std::chrono::steady_clock::duration, std::function<void()>);
  friend Timer every(Runtime&, std::chrono::steady_clock::duration, std::function<void()>);
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Runs fn once after delay.
Timer after(Runtime& rt, std::chrono::steady_clock::duration delay, std::function<void()> fn);
// Runs fn every period, the first time one period from now. A tick that falls behind is not
// repeated: the next one is one period after the late one.
Timer every(Runtime& rt, std::chrono::steady_clock::duration period, std::function<void()> fn);

// Coroutine helpers on the current executor.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d);

// An interval for coroutines: the first tick() completes at once, each later one a period
// after the previous tick's deadline (skipping ticks that fell behind).
class Interval {
 public:
  Interval(asio::any_io_executor ex, std::chrono::steady_clock::duration period);
  asio::awaitable<void> tick();
  void reset();  // the next tick is one full period from now

 private:
  asio::steady_timer timer_;
  std::chrono::steady_clock::duration period_;
  std::optional<std::chrono::steady_clock::time_point> next_;
};

// ---- implementation of the templates ----

template <class F>
auto Runtime::spawn(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>&>>
requires std::invocable < std::decay_t<F>
& > {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  static_assert(!detail::IsAwaitable<R>::value,
                "pass the coroutine's awaitable, not a function returning it");
  std::packaged_task<R()> task(std::forward<F>(fn));
  auto fut = task.get_future();
  post_work([task = std::move(task)]() mutable { task(); });
  return fut;
}

template <class T>
std::future<T> Runtime::spawn(asio::awaitable<T> task) {
  auto promise = std::make_shared<std::promise<T>>();
  auto fut = promise->get_future();
  if (is_shut_down()) return fut;  // promise dropped: broken
  auto wrapper = [](asio::awaitable<T> t,
                    std::shared_ptr<std::promise<T>> p) -> asio::awaitable<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        p->set_value();
      } else {
        p->set_value(co_await std::move(t));
      }
    } catch (...) {
      p->set_exception(std::current_exception());
    }
  };
  asio::co_spawn(executor(), wrapper(std::move(task), std::move(promise)), asio::detached);
  return fut;
}

template <class F>
auto Runtime::spawn_blocking(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  std::packaged_task<R()> task(std::forward<F>(fn));
  auto fut = task.get_future();
  submit_blocking([task = std::move(task)]() mutable { task(); });
  return fut;
}

namespace detail {
template <class R>
struct Outcome {
  std::exception_ptr error;
  std::optional<R> value;
};
template <>
struct Outcome<void> {
  std::exception_ptr error;
};
}  // namespace detail

template <class F>
auto Runtime::run_blocking(F fn) -> asio::awaitable<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  using Out = detail::Outcome<R>;
  auto initiate = [this, fn = std::move(fn)](auto handler) mutable {
    auto ex = asio::get_associated_executor(handler, executor());
    auto work = asio::prefer(ex, asio::execution::outstanding_work.tracked);
    submit_blocking(
        [fn = std::move(fn), handler = std::move(handler), work = std::move(work)]() mutable {
          Out out;
          try {
            if constexpr (std::is_void_v<R>) {
              fn();
            } else {
              out.value.emplace(fn());
            }
          } catch (...) {
            out.error = std::current_exception();
          }
          asio::post(work, [handler = std::move(handler), out = std::move(out)]() mutable {
            std::move(handler)(std::move(out));
          });
        });
  };
  Out out = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Out)>(
      std::move(initiate), asio::use_awaitable);
  if (out.error) std::rethrow_exception(out.error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*out.value);
}

template <class T>
BlockResult<T> Runtime::block_on(asio::awaitable<T> task) {
  struct State {
    bool done = false;
    detail::Outcome<T> out;
  };
  auto state = std::make_shared<State>();
  auto shut_down = [] {
    return BlockResult<T>(base::fail("O serviço em segundo plano foi encerrado", kShutDownCause));
  };
  if (is_shut_down()) return shut_down();
  auto wrapper = [](asio::awaitable<T> t, std::shared_ptr<State> s,
                    std::shared_ptr<detail::WaitHub> hub) -> asio::awaitable<void> {
    detail::Outcome<T> out;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
      } else {
        out.value.emplace(co_await std::move(t));
      }
    } catch (...) {
      out.error = std::current_exception();
    }
    {
      std::lock_guard lock(hub->mu);
      s->out = std::move(out);
      s->done = true;
    }
    hub->cv.notify_all();
  };
  asio::co_spawn(executor(), wrapper(std::move(task), state, hub_), asio::detached);
  {
    std::unique_lock lock(hub_->mu);
    hub_->cv.wait(lock, [&] { return state->done || hub_->stopped; });
    if (!state->done) return shut_down();
  }
  if (state->out.error) std::rethrow_exception(state->out.error);
  if constexpr (std::is_void_v<T>) {
    return {};
  } else if constexpr (detail::IsResult<T>::value) {
    return std::move(*state->out.value);
  } else {
    return BlockResult<T>(std::move(*state->out.value));
  }
}

}  // namespace halvolauncher::core::runtime
