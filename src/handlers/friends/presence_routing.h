#pragma once

// The launcher's presence notification handler: the handler that every presence connection
// (start-up's and each sign-in's) calls once per notification, in arrival order, on its socket
// task. It filters out what does not come from an accepted friend, lets the connected games and
// the bridge see the rest, and routes it into the friend snapshot, the inbox, the pending
// invitation, the windows and the toasts. It never touches a window itself: window changes are
// posted to the UI thread, presence rows coalesced per friend between frames and toasts per kind
// of event (notices::NoticeGate), so a flood of pushes reaches the UI thread a few times a second;
// the ignore logs are written once per reason and interval with their count. Log target
// "halvolauncher::handlers::auth".

#include <optional>
#include <string>
#include <string_view>

#include "context/handler_context.h"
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

// The notification with every text that the launcher shows or keeps cut to its place's bound
// (ui::text_bounds), so that what the routing posts to the UI thread stays small whatever the
// frame held. Any thread.
void bound_texts(core::presence::WsServerNotification& n);

// The handler for the presence connections of this launcher. Its state (the row coalescing)
// lives as long as the returned function.
core::presence::Handler make_presence_handler(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::friends
