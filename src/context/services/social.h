#pragma once

// Presence, friends and inbox, and the command channel of a running presence connection.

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

class SocialService {
 public:
  virtual ~SocialService() = default;
  // Runtime worker or blocking thread: the presence connection of this session; none: no
  // presence.
  virtual std::shared_ptr<PresenceChannel> presence_start(const std::string& api_url,
                                                          const std::string& token,
                                                          const std::string& persona_status) = 0;
  // Blocking pool, after a valid session: friends list and inbox.
  virtual void friends_sync(const std::string& api_url, ui::Weak<ui::MainWindow> main) = 0;
  virtual void inbox_refresh(const std::string& api_url, const std::string& token,
                             ui::Weak<ui::MainWindow> main) = 0;
  // UI thread.
  virtual void hide_friends_windows() = 0;
};

// The stand-in a context holds until start-up wires the social service in (each member logs once
// that it ran unwired and does nothing; no presence), and whether `service` is that stand-in
// itself.
std::shared_ptr<SocialService> unwired_social();
bool is_unwired(const SocialService& service);

}  // namespace halvolauncher
