#pragma once

// Joining a friend's game. UI thread.

#include <memory>
#include <string>

#include "context/app_state.h"
#include "core/ids.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class JoinService {
 public:
  virtual ~JoinService() = default;
  // From an accepted invitation; `shown_name` names the friend in the join's failure.
  virtual void join_peer_game(const PendingInvite& invite, const std::string& host,
                              const std::string& shown_name, ui::Weak<ui::MainWindow> main) = 0;
  virtual void join_server_game(const PendingInvite& invite, ui::Weak<ui::MainWindow> main) = 0;
  // Launches the game to join the world at `address`, hosted by `host_username`; it reports its
  // own outcome.
  virtual void join_friend_game(const core::GameId& game_id, const std::string& address,
                                const std::string& host_username,
                                ui::Weak<ui::MainWindow> main) = 0;
};

// The stand-in a context holds until start-up wires the joins in (each member logs once that it
// ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<JoinService> unwired_joins();
bool is_unwired(const JoinService& service);

}  // namespace halvolauncher
