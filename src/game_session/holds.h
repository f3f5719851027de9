#pragma once

// What holds an account's backend session after the account left the launcher: a game launched
// under it holds it from its launch until the work after its end (the cloud-save upload, the
// playtime report) is done or given up. A sign-out of that account hands its revoke here, and
// the revoke runs when the last hold of the session is dropped.
//
// Thread-safe; one object is shared by every session of the launcher (SessionHost::holds). A
// deferred action runs on the thread that drops the last hold, outside the object's lock.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvolauncher::game_session {

class SessionHolds : public std::enable_shared_from_this<SessionHolds> {
 public:
  // Kept while the work needs the session; its last copy's end releases the hold.
  using Hold = std::shared_ptr<const void>;

  // A hold on `token` (a non-empty session token).
  Hold hold(const std::string& token);

  // True when `token` is held: `action` then runs once no hold on it remains. False: nothing
  // holds it and `action` is dropped (the caller acts at once).
  bool defer(const std::string& token, std::function<void()> action);

  bool held(const std::string& token) const;

 private:
  struct Entry {
    int holds = 0;
    std::vector<std::function<void()>> deferred;
  };
  void release(const std::string& token);

  mutable std::mutex mu_;
  std::map<std::string, Entry> entries_;
};

}  // namespace halvolauncher::game_session
