#pragma once

// Collects what a presence handler receives, for tests: thread-safe, with waits.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "core/presence/messages.h"

namespace halvotest {

class NotificationSink {
 public:
  using Notification = halvolauncher::core::presence::WsServerNotification;

  // A handler that records into this sink. It shares the sink's records, so a connection that
  // outlives the sink (held by a context the fixture ends later) records into nothing freed.
  std::function<void(Notification)> handler();

  // The first recorded notification of type T that matches, removed from the sink; none after
  // the time-out. Notifications before it stay.
  template <class T>
  std::optional<T> wait_for(std::chrono::milliseconds timeout,
                            std::function<bool(const T&)> match = nullptr) {
    std::unique_lock lock(records_->mutex);
    std::optional<T> found;
    records_->changed.wait_for(lock, timeout, [&] {
      auto& items = records_->items;
      for (auto it = items.begin(); it != items.end(); ++it) {
        if (auto* t = std::get_if<T>(&*it); t && (!match || match(*t))) {
          found = std::move(*t);
          items.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  template <class T>
  std::size_t count() {
    std::lock_guard lock(records_->mutex);
    std::size_t n = 0;
    for (const auto& i : records_->items) n += std::holds_alternative<T>(i);
    return n;
  }
  std::size_t size();

 private:
  struct Records {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Notification> items;
  };
  std::shared_ptr<Records> records_ = std::make_shared<Records>();
};

// wait_until (support/child.h) with the presence tests' default time-out.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace halvotest
