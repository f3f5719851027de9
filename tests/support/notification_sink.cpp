/*
 * Records notifications arriving through the handler under the mutex that the header's waits
 * share, then wakes those waits.
 */
#include "support/notification_sink.h"

#include "support/child.h"

namespace halvotest {

std::function<void(NotificationSink::Notification)> NotificationSink::handler() {
  return [records = records_](Notification n) {
    {
      std::lock_guard lock(records->mutex);
      records->items.push_back(std::move(n));
    }
    // Wakes all after unlocking: waiters may want different types, and each needs the mutex to
    // look.
    records->changed.notify_all();
  };
}

std::size_t NotificationSink::size() {
  std::lock_guard lock(records_->mutex);
  return records_->items.size();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return wait_until(condition, timeout);
}

}  // namespace halvotest
