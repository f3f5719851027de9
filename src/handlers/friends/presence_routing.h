#pragma once

// The friends' side of the presence fan-out (app/presence_fanout.h): the friend filter, and the
// subscriber that routes what the fan-out accepted into the friend snapshot, the pending
// invitation, the windows and the toasts. It never touches a window itself: window changes are
// posted to the UI thread, presence rows coalesced per friend between frames and toasts per kind
// of event (notices::NoticeGate), so a flood of pushes reaches the UI thread a few times a second.
// Log target "halvolauncher::handlers::auth".

#include <optional>
#include <string>
#include <string_view>

#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/presence/connection.h"
#include "handlers/friends/state.h"

namespace halvolauncher::handlers::friends {

// 1 to 255 bytes of ASCII letters, digits and "-._:[]", not starting with "-".
bool is_valid_invite_address(std::string_view address);

// None: accepted. Otherwise the kind name that the ignore log names ("game invite", "game
// invite with invalid address", "presence", "direct message", "typing", "p2p signal").
std::optional<std::string> filter_notification(const core::presence::WsServerNotification& n,
                                               const std::string& own_id,
                                               const friends::FriendsState& friends);

// The subscriber of the friends: presence (the friends' rows and the own status), friend requests
// (with a sync), direct messages, typing, game invitations, and the toasts of the platform's
// notifications, announcements and errors. Its state (the row and message coalescing, the toast
// gate) lives as long as the returned function; it keeps the context without its services.
PresenceSubscriber presence_subscriber(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::friends
