#include "support/notification_sink.h"

#include <thread>

namespace halvotest {

std::function<void(NotificationSink::Notification)> NotificationSink::handler() {
  return [this](Notification n) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(n));
    }
    changed_.notify_all();
  };
}

std::size_t NotificationSink::size() {
  std::lock_guard lock(mutex_);
  return items_.size();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace halvotest
