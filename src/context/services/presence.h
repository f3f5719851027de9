#pragma once

// The presence connection of a session and the command channel of a running one.

#include <memory>
#include <optional>
#include <string>

#include "context/app_state.h"
#include "core/presence/connection.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

// The command channel of a running presence connection; dropping the last reference ends it.
// Every member queues its command and returns at once; any thread.
class PresenceChannel {
 public:
  virtual ~PresenceChannel() = default;
  // The disconnect command (true) or the reconnect command (false).
  virtual void send_disconnect(bool disconnect) = 0;
  // The user's presence, a game invitation and a typing notice.
  virtual void send_set_presence(const core::presence::OwnPresence& presence) = 0;
  virtual void send_invite(const std::string& target_username, const std::string& game_id,
                           const std::string& game_name, const std::string& connect_string) = 0;
  virtual void send_typing(const std::string& target_user_id, bool is_typing) = 0;
  // The core connection's handle, when the channel is one (the game SDK's presence calls take it).
  virtual std::optional<core::presence::PresenceHandle> core_handle() const { return std::nullopt; }
};
using PresenceSlot = SharedSlot<std::shared_ptr<PresenceChannel>>;

class PresenceService {
 public:
  virtual ~PresenceService() = default;
  // Runtime worker or blocking thread: the presence connection of this session; none: no
  // presence.
  virtual std::shared_ptr<PresenceChannel> presence_start(const std::string& api_url,
                                                          const std::string& token,
                                                          const std::string& persona_status) = 0;
};

// The stand-in a context holds until start-up wires the presence in (its member logs once that
// it ran unwired and starts nothing), and whether `service` is that stand-in itself.
std::shared_ptr<PresenceService> unwired_presence();
bool is_unwired(const PresenceService& service);

}  // namespace halvolauncher
