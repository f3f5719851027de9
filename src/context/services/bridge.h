#pragma once

// The game SDK server and the peer-to-peer bridge: their start, what the bridge hosts and joining
// a friend. Their copy of the presence notifications reaches them through the presence fan-out
// (app/presence_fanout.h), not through this service.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "context/app_state.h"
#include "context/services/presence.h"
#include "core/ids.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

// The join's error while no peer-to-peer bridge is built in.
inline constexpr std::string_view kNoBridgeText = "Conexão P2P indisponível";

class BridgeService {
 public:
  virtual ~BridgeService() = default;
  // Start-up, UI thread: the service threads and the other modules' MainWindow callbacks.
  virtual void start_sdk_server(const SharedAppState& state, const PresenceSlot& presence,
                                ui::Weak<ui::MainWindow> main) = 0;
  virtual void net_bridge_init(const SharedAppState& state, const PresenceSlot& presence) = 0;
  // Any thread: the game id the bridge hosts a world of; none when it hosts nothing.
  virtual std::optional<std::string> net_bridge_current_hosting() = 0;
  // Blocking pool: the local address ("127.0.0.1:port", "[::1]:port") that relays to the
  // friend's hosted world of this game, or why not.
  virtual base::Result<std::string> net_bridge_join_friend(const std::string& friend_user_id,
                                                           const core::GameId& game_id) = 0;
};

// The stand-in a context holds until start-up wires the bridge in (each member logs once that it
// ran unwired and does nothing: none; a join fails with kNoBridgeText), and whether `service` is
// that stand-in itself.
std::shared_ptr<BridgeService> unwired_bridge();
bool is_unwired(const BridgeService& service);

}  // namespace halvolauncher
