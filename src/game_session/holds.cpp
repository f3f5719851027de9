/*
 * Keeps one entry per token with a hold count and the actions waiting on it. The first hold
 * creates the entry, and the release that brings the count to zero erases it.
 */
#include "game_session/holds.h"

namespace halvolauncher::game_session {

SessionHolds::Hold SessionHolds::hold(const std::string& token) {
  {
    std::lock_guard lock(mu_);
    ++entries_[token].holds;
  }
  // The pointer is null, so a Hold tests false even while it holds; its deleter still runs when
  // the last copy goes.
  return Hold(static_cast<const void*>(nullptr), [weak = weak_from_this(), token](const void*) {
    if (auto self = weak.lock()) self->release(token);
  });
}

bool SessionHolds::defer(const std::string& token, std::function<void()> action) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(token);
  if (it == entries_.end() || it->second.holds == 0) return false;
  if (action) it->second.deferred.push_back(std::move(action));
  return true;
}

bool SessionHolds::held(const std::string& token) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(token);
  return it != entries_.end() && it->second.holds > 0;
}

void SessionHolds::release(const std::string& token) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(token);
    if (it == entries_.end() || --it->second.holds > 0) return;
    due = std::move(it->second.deferred);
    entries_.erase(it);
  }
  // The entry is already gone, so an action may call hold or defer on the same token.
  for (auto& action : due) action();
}

}  // namespace halvolauncher::game_session
