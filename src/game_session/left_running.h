#pragma once

// Games that an earlier launcher left running (it was killed, or quit while they ran). Every
// launch records its process (core/launch/owed_playtime.h), and a game's owed upload record names
// it too while it runs (core/cloud_sync/pending.h); at the start every record of every account on
// this computer is read: a game whose process still runs (the same pid with the same start token)
// holds its game's play lease as running, so that it shows as running, no second copy starts and
// nothing changes its files; its process is looked at every poll period on one timer, and its end
// is a game's end: its saves are kept as they are then, and uploaded at once when the owing
// account is the one signed in, else at that account's next sign-in; its playtime since its start
// is owed to the launching account the same way (none for an offline or signed-out launch). A
// record whose process has ended has its saves kept at the start; its playtime is unknown (its
// end was seen by no one) and its record is removed.
//
// Thread safety: every member may be called from any thread. Lifetime: the start-up's; its end
// stops the looking (a game still held is released).

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/cloud_sync/pending.h"
#include "core/ids.h"
#include "core/launch/owed_playtime.h"
#include "core/runtime.h"
#include "game_session/session.h"
#include "game_session/types.h"

namespace halvolauncher::game_session {

inline constexpr std::chrono::milliseconds kLeftRunningPoll{2000};
// The most accounts whose records the start reads.
inline constexpr std::size_t kMaxLeftRunningUsers = 64;

class LeftRunning : public std::enable_shared_from_this<LeftRunning> {
 public:
  // Blocking: reads the records and holds the games that still run (the host's runtime is
  // required).
  static std::shared_ptr<LeftRunning> start(Host host,
                                            std::chrono::milliseconds poll = kLeftRunningPoll);
  ~LeftRunning();

  // The games held now.
  std::vector<core::GameId> held() const;

  // A held game of the signed-in account shows as its running game (the application state's,
  // read by presence), like a game this launcher started; one of another account never: called
  // at the start, at every look and on an account's start or end. The game's session is not
  // this launcher's: the running game shown holds no session token, and an IPC token of its own
  // that no game was given.
  void account_changed();

  struct Watched {
    std::string user_id;
    core::GameId game;
    core::cloud_sync::OwedProcess process;
    SharedPlayHold play;
    // The launch's record of its process, when there is one; its playtime is owed at the end.
    std::optional<core::launch::owed_playtime::Running> running;
    // An owed upload record names it: its end keeps its saves.
    bool cloud = true;
  };

 private:
  explicit LeftRunning(Host host) : host_(std::move(host)) {}
  // Blocking: the games whose processes have ended get their end.
  void check();
  void end(Watched watched) const;

  Host host_;
  // One account_changed at a time; taken before mutex_.
  std::mutex show_mutex_;
  // The IPC token of the running game this shows, while it shows one.
  std::optional<std::string> shown_;
  mutable std::mutex mutex_;
  std::vector<Watched> watched_;
  bool checking_ = false;
  core::runtime::Timer timer_;
};

}  // namespace halvolauncher::game_session
