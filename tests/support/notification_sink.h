#pragma once

// Collects what a presence handler receives, for tests: thread-safe, with waits.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

#include "core/presence/messages.h"

namespace halvotest {

class NotificationSink {
 public:
  using Notification = halvolauncher::core::presence::WsServerNotification;

  // A handler that records into this sink; the sink must outlive the task's last call.
  std::function<void(Notification)> handler();

  // The first recorded notification of type T that matches, removed from the sink; none after
  // the time-out. Notifications before it stay.
  template <class T>
  std::optional<T> wait_for(std::chrono::milliseconds timeout,
                            std::function<bool(const T&)> match = nullptr) {
    std::unique_lock lock(mutex_);
    std::optional<T> found;
    changed_.wait_for(lock, timeout, [&] {
      for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (auto* t = std::get_if<T>(&*it); t && (!match || match(*t))) {
          found = std::move(*t);
          items_.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  template <class T>
  std::size_t count() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& i : items_) n += std::holds_alternative<T>(i);
    return n;
  }
  std::size_t size();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Notification> items_;
};

// wait_until (support/child.h) with the presence tests' default time-out.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace halvotest
