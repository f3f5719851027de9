#include <utility>

#include "sdk_server/sdk_server.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::sdk_server {

// ---- state ---------------------------------------------------------------------------------

void SdkServerState::add_connection(ReplySender sender) {
  std::lock_guard lock(connections_mutex_);
  connections_.push_back(std::move(sender));
}

void SdkServerState::remove_connection(const ReplySender& sender) {
  std::lock_guard lock(connections_mutex_);
  std::erase_if(connections_, [&](const ReplySender& s) { return s.same_channel(sender); });
}

bool SdkServerState::push(const halvo_sdk::ServerMessage& message) {
  // Written once, shared by every connection's queue.
  const SharedLine line = serialize_line(message);
  std::lock_guard lock(connections_mutex_);
  if (connections_.empty()) return false;
  if (!line) return true;
  std::erase_if(connections_, [&](const ReplySender& s) { return !s.send_line(line); });
  return true;
}

std::size_t SdkServerState::connection_count() const {
  std::lock_guard lock(connections_mutex_);
  return connections_.size();
}

void SdkServerState::clear_connections() {
  std::vector<ReplySender> dropped;
  {
    std::lock_guard lock(connections_mutex_);
    dropped.swap(connections_);
  }
}

void SdkServerState::set_user_id(std::string id) {
  std::lock_guard lock(user_mutex_);
  user_id_ = std::move(id);
}

std::optional<std::string> SdkServerState::user_id() const {
  std::lock_guard lock(user_mutex_);
  return user_id_;
}

bool SdkServerState::reserve_process_slot(std::int64_t pid, std::size_t max) {
  std::lock_guard lock(slots_mutex_);
  auto& n = welcomed_[pid];
  if (n >= max) {
    if (n == 0) welcomed_.erase(pid);
    return false;
  }
  ++n;
  return true;
}

void SdkServerState::release_process_slot(std::int64_t pid) {
  std::lock_guard lock(slots_mutex_);
  auto it = welcomed_.find(pid);
  if (it == welcomed_.end()) return;
  if (--it->second == 0) welcomed_.erase(it);
}

std::size_t SdkServerState::welcomed_count() const {
  std::lock_guard lock(slots_mutex_);
  std::size_t n = 0;
  for (const auto& [pid, count] : welcomed_) n += count;
  return n;
}

bool SdkServerState::begin_presence_sync() {
  std::lock_guard lock(sync_mutex_);
  if (sync_running_) {
    sync_again_ = true;
    return false;
  }
  sync_running_ = true;
  sync_again_ = false;
  return true;
}

bool SdkServerState::end_presence_sync() {
  std::lock_guard lock(sync_mutex_);
  if (sync_again_) {
    sync_again_ = false;
    return true;
  }
  sync_running_ = false;
  return false;
}

ui::LatestPost<ShowRequest>& SdkServer::shows() {
  std::call_once(shows_once_, [this] {
    shows_.emplace([host = context.host, main = context.main](ShowRequest request) {
      host->restore();
      if (!request) return;
      if (auto w = main.upgrade()) w->invoke_open_profile(*request);
    });
  });
  return *shows_;
}

}  // namespace halvolauncher::sdk_server
