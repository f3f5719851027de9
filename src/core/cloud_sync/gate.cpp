#include "core/cloud_sync/gate.h"

namespace halvolauncher::core::cloud_sync {

SyncGate::Place::Place(Place&& other) noexcept
    : gate_(std::move(other.gate_)), game_(std::move(other.game_)), number_(other.number_) {}

SyncGate::Place& SyncGate::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
    game_ = std::move(other.game_);
    number_ = other.number_;
  }
  return *this;
}

SyncGate::Place::~Place() { release(); }

void SyncGate::Place::wait() {
  if (!gate_) return;
  std::unique_lock lock(gate_->mu_);
  gate_->cv_.wait(lock, [&] { return gate_->queues_[game_].serving == number_; });
}

void SyncGate::Place::release() {
  if (!gate_) return;
  {
    std::lock_guard lock(gate_->mu_);
    Queue& q = gate_->queues_[game_];
    q.ended.insert(number_);
    while (q.ended.erase(q.serving) > 0) ++q.serving;
    if (q.serving == q.next) gate_->queues_.erase(game_);
  }
  gate_->cv_.notify_all();
  gate_.reset();
}

SyncGate::Place SyncGate::reserve(const GameId& game_id) {
  std::lock_guard lock(mu_);
  return Place(shared_from_this(), game_id, queues_[game_id].next++);
}

}  // namespace halvolauncher::core::cloud_sync
