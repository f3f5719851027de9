#include "handlers/friends/state.h"

#include "ui/text_bounds.h"

namespace halvolauncher::handlers::friends {
namespace {

namespace bounds = ui::text_bounds;

// The backend's texts of the friend list, cut where they enter to the bounds of the rows that
// show them, so that the snapshot that the handlers read on the UI thread holds no more (the ids
// as the rows cut them, so that a row's id finds its entry).
std::vector<FriendEntry> bounded(std::vector<FriendEntry> entries) {
  for (auto& e : entries) {
    bounds::cut_in_place(e.user_id, bounds::kKey);
    bounds::cut_in_place(e.username, bounds::kName);
    bounds::cut_in_place(e.display_name, bounds::kName);
    bounds::cut_in_place(e.avatar_url, bounds::kUrl);
    bounds::cut_in_place(e.status, bounds::kKey);
    bounds::cut_in_place(e.current_game_id, bounds::kKey);
    bounds::cut_in_place(e.rich_presence, bounds::kRichPresence);
    bounds::cut_in_place(e.friendship_id, bounds::kKey);
    bounds::cut_in_place(e.friendship_status, bounds::kKey);
    bounds::cut_in_place(e.since, bounds::kKey);
  }
  return entries;
}

}  // namespace

bool RefreshPacer::begin() {
  std::lock_guard lock(mutex_);
  if (running_) {
    again_ = true;
    return false;
  }
  running_ = true;
  return true;
}

bool RefreshPacer::end() {
  std::lock_guard lock(mutex_);
  if (again_) {
    again_ = false;
    return true;
  }
  running_ = false;
  return false;
}

void RefreshPacer::abandon() {
  std::lock_guard lock(mutex_);
  running_ = false;
  again_ = false;
}

bool RefreshPacer::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::chrono::milliseconds RefreshPacer::wait(std::chrono::steady_clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (!last_start_ || *last_start_ + interval <= now) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(*last_start_ + interval - now);
}

void RefreshPacer::started(std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  last_start_ = now;
}

void FriendsState::replace_snapshot(std::vector<FriendEntry> entries) {
  entries = bounded(std::move(entries));
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = std::move(entries);
  }
  loaded_.store(true);
}

void FriendsState::clear_snapshot() {
  std::lock_guard lock(snapshot_mutex_);
  snapshot_.clear();
  loaded_.store(false);
  ++session_;
}

bool FriendsState::replace_snapshot_for(std::uint64_t session, std::vector<FriendEntry> entries) {
  entries = bounded(std::move(entries));
  std::lock_guard lock(snapshot_mutex_);
  if (session_.load() != session) return false;
  snapshot_ = std::move(entries);
  loaded_.store(true);
  return true;
}

std::vector<FriendEntry> FriendsState::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

std::optional<FriendEntry> FriendsState::find(const std::string& user_id) const {
  std::lock_guard lock(snapshot_mutex_);
  for (const auto& e : snapshot_)
    if (e.user_id == user_id) return e;
  return std::nullopt;
}

bool FriendsState::is_friend(const std::string& user_id) const {
  if (user_id.empty()) return false;
  std::lock_guard lock(snapshot_mutex_);
  for (const auto& e : snapshot_)
    if (e.user_id == user_id && e.friendship_status == "accepted") return true;
  return false;
}

std::optional<PreviousPresence> FriendsState::apply_presence(
    const std::string& user_id, const std::string& status,
    const std::optional<std::string>& game_id, const std::optional<std::string>& rich_presence) {
  if (user_id.empty()) return std::nullopt;
  // The update's texts are cut as the list's are.
  const std::string id = bounds::cut(user_id, bounds::kKey);
  const std::string new_status = bounds::cut(status, bounds::kKey);
  std::optional<std::string> game = game_id;
  bounds::cut_in_place(game, bounds::kKey);
  std::optional<std::string> rich = rich_presence;
  bounds::cut_in_place(rich, bounds::kRichPresence);
  std::lock_guard lock(snapshot_mutex_);
  std::optional<PreviousPresence> previous;
  for (auto& e : snapshot_) {
    if (e.user_id != id) continue;
    if (!previous) previous = PreviousPresence{e.status, e.current_game_id};
    e.status = new_status;
    e.current_game_id = game;
    e.rich_presence = rich;
  }
  return previous;
}

std::optional<FriendEntry> FriendsState::apply_relation(FriendEntry relation) {
  if (relation.user_id.empty()) return std::nullopt;
  std::vector<FriendEntry> one;
  one.push_back(std::move(relation));
  auto entry = std::move(bounded(std::move(one)).front());
  std::lock_guard lock(snapshot_mutex_);
  if (!loaded_.load()) return std::nullopt;
  for (auto& e : snapshot_) {
    if (e.user_id != entry.user_id) continue;
    e.friendship_id = entry.friendship_id;
    e.friendship_status = entry.friendship_status;
    e.since = entry.since;
    return e;
  }
  snapshot_.push_back(entry);
  return entry;
}

bool FriendsState::first_own_status(const std::string& user_id, const std::string& status) {
  std::lock_guard lock(own_status_mutex_);
  if (own_status_ && own_status_->first == user_id && own_status_->second == status) return false;
  own_status_ = std::pair{user_id, status};
  return true;
}

void FriendsState::expect_own_status() {
  std::lock_guard lock(own_status_mutex_);
  own_status_.reset();
}

std::optional<ui::Weak<ui::FriendsWindow>> FriendsState::open_window() const {
  std::lock_guard lock(windows_mutex_);
  return open_window_;
}

void FriendsState::set_open_window(std::optional<ui::Weak<ui::FriendsWindow>> w) {
  std::lock_guard lock(windows_mutex_);
  open_window_ = std::move(w);
}

std::optional<ui::Weak<ui::ChatWindow>> FriendsState::active_chat() const {
  std::lock_guard lock(windows_mutex_);
  return active_chat_;
}

void FriendsState::set_active_chat(std::optional<ui::Weak<ui::ChatWindow>> w) {
  std::lock_guard lock(windows_mutex_);
  active_chat_ = std::move(w);
}

std::optional<ui::Weak<ui::FriendsWindow>> FriendsState::created_window() const {
  std::lock_guard lock(windows_mutex_);
  return created_window_;
}

void remember_created_window(FriendsState& state, const ui::FriendsWindow& window) {
  std::lock_guard lock(state.windows_mutex_);
  state.created_window_ = window.as_weak();
}

}  // namespace halvolauncher::handlers::friends
