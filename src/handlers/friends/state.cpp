/*
 * Holds the friends' state that threads share, in groups with a mutex each: refresh pacing, the
 * snapshot with its index, the last own status and the weak window handles. The index stores
 * positions in the snapshot, so both change under the same lock. Work begun for an account that
 * has since ended is recognised by its number, a flight or a session, and refused.
 */
#include "handlers/friends/state.h"

namespace halvolauncher::handlers::friends {

std::chrono::milliseconds RefreshPacer::wait(std::chrono::steady_clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (!last_start_ || *last_start_ + interval <= now) return std::chrono::milliseconds(0);
  // Rounded up, so that a caller waiting this long does not wake early: 1.2 ms left gives 2 ms.
  return std::chrono::ceil<std::chrono::milliseconds>(*last_start_ + interval - now);
}

bool RefreshPacer::started(Flight flight, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A refresh of a former account must not push back the first one of the next.
  if (flight != current_) return false;
  last_start_ = now;
  return true;
}

std::optional<RefreshPacer::Flight> RefreshPacer::begin() {
  std::lock_guard lock(mutex_);
  if (!flight_.begin()) return std::nullopt;
  // The number stands for the account, not the single refresh: two flights begun in turn under one
  // account get the same number.
  return current_;
}

bool RefreshPacer::end(Flight flight) {
  std::lock_guard lock(mutex_);
  // A stale flight stops at the comparison, so it cannot end a flight begun since by another
  // account.
  return flight == current_ && flight_.end();
}

void RefreshPacer::abandon(Flight flight) {
  std::lock_guard lock(mutex_);
  if (flight == current_) flight_.abandon();
}

void RefreshPacer::abandon_account() {
  std::lock_guard lock(mutex_);
  // Outdates the flights handed out so far: a holder of 4 finds 5 here, and its started, end and
  // abandon change nothing. Clearing the last start lets the next account refresh without waiting.
  ++current_;
  flight_.abandon();
  last_start_.reset();
}

bool RefreshPacer::current(Flight flight) const {
  std::lock_guard lock(mutex_);
  return flight == current_;
}

namespace {

// The entries of each user id in `entries` (built before the lock is taken: it costs the list).
FriendRowIndex index_entries(const std::vector<FriendEntry>& entries) {
  FriendRowIndex index;
  index.reserve(with_room(entries.size()));
  // Ids A, B, A give A the positions 0 and 2, and B the position 1.
  for (std::size_t i = 0; i < entries.size(); ++i) index[entries[i].user_id].push_back(i);
  return index;
}

// The entries and index a sign-out lets go of, for the caller to free where it likes.
struct Released {
  std::vector<FriendEntry> entries;
  FriendRowIndex index;
};

}  // namespace

// The caller holds snapshot_mutex_. Swapping leaves the old list and index in the caller's
// variables, which are destroyed after the lock is released.
void FriendsState::set_snapshot(std::vector<FriendEntry>& entries, FriendRowIndex& index) {
  snapshot_.swap(entries);
  snapshot_index_.swap(index);
}

void FriendsState::replace_snapshot(std::vector<FriendEntry> entries) {
  auto index = index_entries(entries);
  {
    std::lock_guard lock(snapshot_mutex_);
    set_snapshot(entries, index);
  }
  loaded_.store(true);
}

std::shared_ptr<void> FriendsState::clear_snapshot() {
  auto released = std::make_shared<Released>();
  // The session number rises under the same lock that empties the list, so a late
  // replace_snapshot_for either landed before and is swapped out here, or finds another number and
  // is refused.
  std::lock_guard lock(snapshot_mutex_);
  released->entries.swap(snapshot_);
  released->index.swap(snapshot_index_);
  loaded_.store(false);
  ++session_;
  return released;
}

bool FriendsState::replace_snapshot_for(std::uint64_t session, std::vector<FriendEntry> entries) {
  auto index = index_entries(entries);
  std::lock_guard lock(snapshot_mutex_);
  // Compared under the lock, since a sign-out could otherwise slip in between the check and the
  // swap.
  if (session_.load() != session) return false;
  set_snapshot(entries, index);
  loaded_.store(true);
  return true;
}

std::vector<FriendEntry> FriendsState::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

std::optional<FriendEntry> FriendsState::find(const std::string& user_id) const {
  std::lock_guard lock(snapshot_mutex_);
  const auto it = snapshot_index_.find(user_id);
  if (it == snapshot_index_.end() || it->second.empty()) return std::nullopt;
  // When an id has several entries, the first one answers.
  return snapshot_[it->second.front()];
}

bool FriendsState::is_friend(const std::string& user_id) const {
  if (user_id.empty()) return false;
  std::lock_guard lock(snapshot_mutex_);
  const auto it = snapshot_index_.find(user_id);
  if (it == snapshot_index_.end()) return false;
  // One accepted entry is enough, even if an earlier entry of the same user has another status.
  for (const std::size_t i : it->second)
    if (snapshot_[i].friendship_status == "accepted") return true;
  return false;
}

std::optional<PreviousPresence> FriendsState::apply_presence(
    const std::string& user_id, const std::string& status,
    const std::optional<std::string>& game_id, const std::optional<std::string>& rich_presence) {
  if (user_id.empty()) return std::nullopt;
  std::lock_guard lock(snapshot_mutex_);
  const auto it = snapshot_index_.find(user_id);
  if (it == snapshot_index_.end() || it->second.empty()) return std::nullopt;
  auto& first = snapshot_[it->second.front()];
  // Copied before the loop, which overwrites this very entry. An empty or unknown id has returned
  // by now with nothing changed.
  std::optional<PreviousPresence> previous = PreviousPresence{first.status, first.current_game_id};
  for (const std::size_t i : it->second) {
    auto& e = snapshot_[i];
    e.status = status;
    e.current_game_id = game_id;
    e.rich_presence = rich_presence;
  }
  return previous;
}

std::optional<FriendEntry> FriendsState::apply_relation(FriendEntry relation) {
  if (relation.user_id.empty()) return std::nullopt;
  auto entry = std::move(relation);
  std::lock_guard lock(snapshot_mutex_);
  // Without a loaded list the relation is dropped. Checked under the lock, so that none is added
  // to a list clear_snapshot has just emptied.
  if (!loaded_.load()) return std::nullopt;
  if (const auto it = snapshot_index_.find(entry.user_id);
      it != snapshot_index_.end() && !it->second.empty()) {
    auto& e = snapshot_[it->second.front()];
    // Only the relation's fields are taken over; status and game stay as the entry had them, and
    // the caller gets the merged entry.
    e.friendship_id = entry.friendship_id;
    e.friendship_status = entry.friendship_status;
    e.since = entry.since;
    return e;
  }
  // The size is read before the append: with 3 entries the new one is indexed at 3.
  snapshot_index_[entry.user_id].push_back(snapshot_.size());
  snapshot_.push_back(entry);
  return entry;
}

bool FriendsState::first_own_status(const std::string& user_id, const std::string& status) {
  std::lock_guard lock(own_status_mutex_);
  // Repeats of the same user and status give false: online, online, away yields true, false, true.
  if (own_status_ && own_status_->first == user_id && own_status_->second == status) return false;
  own_status_ = std::pair{user_id, status};
  return true;
}

void FriendsState::expect_own_status() {
  std::lock_guard lock(own_status_mutex_);
  // With nothing remembered, the next status counts as first even if it equals the last one.
  own_status_.reset();
}

std::optional<ui::Weak<ui::FriendsWindow>> FriendsState::open_window() const {
  std::lock_guard lock(windows_mutex_);
  // The caller gets a copy of the weak handle and upgrades it outside the lock.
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
  // Kept weak, so this record does not hold the window alive.
  state.created_window_ = window.as_weak();
}

}  // namespace halvolauncher::handlers::friends
