#pragma once

// One presence notification that the launcher accepted, as the presence fan-out hands it to the
// subscriber of each area: the notification, the signed-in user read once for it, and the
// launcher's context while the call lasts. A subscriber runs on the presence socket's task, once
// per notification, in arrival order; it never blocks and never touches a window itself.

#include <functional>
#include <string>

#include "context/handler_context.h"
#include "core/presence/messages.h"

namespace halvolauncher {

struct PresenceEvent {
  const core::presence::WsServerNotification& notification;
  // The signed-in user's id and user name as the configuration held them when the notification
  // arrived; empty when nobody is signed in.
  const std::string& own_id;
  const std::string& own_name;
  // The full context (with its services), alive for the call only: a subscriber that keeps
  // something of it keeps what context/handler_context.h allows.
  const HandlerContext& ctx;
};

using PresenceSubscriber = std::function<void(const PresenceEvent&)>;

}  // namespace halvolauncher
