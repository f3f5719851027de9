#pragma once

// The requests of one game connection that run as background jobs (friends, chat history,
// profile, comment, join, stats, invite): at most `max_jobs` jobs run or wait at once and at
// most `max_waiting` requests wait for their answers. A request equal to one in flight (the same
// key) joins it instead of starting a job of its own: it is answered with that job's result under
// its own request id. Once the connection ends the tracker is closed: a job that has not started
// yet does nothing, and no request is taken any more. Thread-safe.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvolauncher::sdk_server {

inline constexpr std::size_t kMaxJobsPerConnection = 8;
inline constexpr std::size_t kMaxWaitingRequestsPerConnection = 64;
inline constexpr std::size_t kMaxChatSendsPerSecond = 5;
inline constexpr std::size_t kMaxQueuedChatSends = 8;

class RequestTracker {
 public:
  enum class Admission {
    start,    // a new job: the caller runs it and calls finish(key) at its end
    joined,   // the same request is in flight: its answer goes to this request id too
    refused,  // past a bound, or closed
  };

  RequestTracker(std::size_t max_jobs = kMaxJobsPerConnection,
                 std::size_t max_waiting = kMaxWaitingRequestsPerConnection)
      : max_jobs_(max_jobs), max_waiting_(max_waiting) {}

  struct Admitted {
    Admission admission;
    // The job's key for finish() (a fresh one for an empty key), on `start`.
    std::string key;
  };

  // `key`: requests with equal keys are the same request; empty: never shared. `request_id`:
  // none for a request that is not answered.
  Admitted admit(const std::string& key, std::optional<std::uint64_t> request_id) {
    std::lock_guard lock(mutex_);
    if (closed_) return {Admission::refused, {}};
    if (request_id && waiting_ >= max_waiting_) return {Admission::refused, {}};
    if (!key.empty()) {
      if (auto it = jobs_.find(key); it != jobs_.end()) {
        if (request_id) {
          it->second.push_back(*request_id);
          ++waiting_;
        }
        return {Admission::joined, {}};
      }
    }
    if (running_ >= max_jobs_) return {Admission::refused, {}};
    ++running_;
    if (request_id) ++waiting_;
    std::string slot = key.empty() ? unique_key() : key;
    auto& ids = jobs_[slot];
    if (request_id) ids.push_back(*request_id);
    return {Admission::start, std::move(slot)};
  }

  // The job of `key` has ended: the request ids to answer with its result (its own first).
  std::vector<std::uint64_t> finish(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(key);
    if (it == jobs_.end()) return {};
    std::vector<std::uint64_t> ids = std::move(it->second);
    jobs_.erase(it);
    --running_;
    waiting_ -= ids.size();
    return ids;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  std::size_t jobs() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  std::string unique_key() { return "\x01" + std::to_string(++serial_); }

  const std::size_t max_jobs_;
  const std::size_t max_waiting_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::uint64_t>> jobs_;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
  std::uint64_t serial_ = 0;
  bool closed_ = false;
};

// At most `max` takes in any one second (a sliding window): the chat sends of one connection.
// Used by the connection's reader alone.
class RateBound {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateBound(std::size_t max = kMaxChatSendsPerSecond) : max_(max) {}

  // true: taken; false: `max` were taken in the second before `now`.
  bool take(Clock::time_point now = Clock::now()) {
    while (!taken_.empty() && now - taken_.front() >= std::chrono::seconds(1)) taken_.pop_front();
    if (taken_.size() >= max_) return false;
    taken_.push_back(now);
    return true;
  }

 private:
  const std::size_t max_;
  std::deque<Clock::time_point> taken_;
};

// The chat sends of one connection: one job sends them one at a time, in the order they came, so
// the friend gets them in that order; at most `max` wait behind the one being sent. Thread-safe.
class SendQueue {
 public:
  struct Send {
    std::uint64_t request_id = 0;
    std::string user_id;
    std::string text;
  };
  enum class Push {
    start,   // queued, and no job runs: the caller starts the one that sends it
    queued,  // queued behind the running job's sends
    full,    // refused
  };

  explicit SendQueue(std::size_t max = kMaxQueuedChatSends) : max_(max) {}

  Push push(Send send) {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= max_) return Push::full;
    waiting_.push_back(std::move(send));
    if (running_) return Push::queued;
    running_ = true;
    return Push::start;
  }

  // The job's next send; none when the queue is empty, and the job ends.
  std::optional<Send> next() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      running_ = false;
      return std::nullopt;
    }
    Send send = std::move(waiting_.front());
    waiting_.pop_front();
    return send;
  }

 private:
  const std::size_t max_;
  std::mutex mutex_;
  std::deque<Send> waiting_;
  bool running_ = false;
};

}  // namespace halvolauncher::sdk_server
