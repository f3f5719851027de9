#include "support/notification_sink.h"

#include "support/child.h"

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
  return wait_until(condition, timeout);
}

}  // namespace halvotest
