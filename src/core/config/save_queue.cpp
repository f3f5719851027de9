#include "core/config/save_queue.h"

#include <chrono>
#include <utility>

#include "core/config/store.h"
#include "core/logging/logging.h"
#include "core/runtime.h"

namespace halvolauncher::core::config {
namespace {

constexpr logging::Logger kLog{"halvolauncher::core::config"};
// How often flush() looks again whether the runtime shut down before its writer started.
constexpr std::chrono::milliseconds kFlushRecheck{50};

}  // namespace

std::shared_ptr<SaveQueue> SaveQueue::create(runtime::Runtime* runtime, Store store) {
  return std::shared_ptr<SaveQueue>(new SaveQueue(runtime, std::move(store)));
}

void SaveQueue::save(LauncherConfig config) { save(std::move(config), nullptr); }

void SaveQueue::save(LauncherConfig config, std::function<void(const base::Status&)> done) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(config);
    if (done) waiting_done_.push_back(std::move(done));
    if (writing_ || runtime_ == nullptr || runtime_->is_shut_down()) return;
    writing_ = true;
  }
  // A task the runtime drops (it is shutting down) never starts; flush() then writes.
  (void)runtime_->spawn_blocking([self = shared_from_this()] {
    {
      std::lock_guard lock(self->mutex_);
      if (self->draining_) return;  // flush() took over
      self->draining_ = true;
    }
    self->drain();
  });
}

void SaveQueue::drain() {
  for (;;) {
    LauncherConfig next;
    std::vector<std::function<void(const base::Status&)>> done;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_) {
        writing_ = false;
        draining_ = false;
        idle_.notify_all();
        return;
      }
      next = std::move(*waiting_);
      waiting_.reset();
      done.swap(waiting_done_);
    }
    auto saved = config::save(store_, next);
    if (!saved) kLog.warn("Failed to save the launcher configuration: " + saved.error().chain());
    for (const auto& fn : done) fn(saved);
    std::lock_guard lock(mutex_);
    last_status_ = std::move(saved);
  }
}

base::Status SaveQueue::save_and_wait(LauncherConfig config) {
  save(std::move(config));
  // Once the queue is idle, the write that took this copy (or a newer one) has ended.
  flush();
  std::lock_guard lock(mutex_);
  return last_status_;
}

void SaveQueue::flush() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!writing_ && !waiting_) return;
    const bool pool_alive = runtime_ != nullptr && !runtime_->is_shut_down();
    // A writer that runs finishes what waits; a scheduled one starts only while the pool lives.
    if (draining_ || (writing_ && pool_alive)) {
      idle_.wait_for(lock, kFlushRecheck);
      continue;
    }
    // No pool thread will write: this thread becomes the writer.
    writing_ = true;
    draining_ = true;
    lock.unlock();
    drain();
    return;
  }
}

}  // namespace halvolauncher::core::config
