#pragma once

// The user's own presence: the one path that publishes it. It recomputes the effective presence
// from the session's selected status, offline mode and the running game, sends it on the
// presence connection (with the reconnect or disconnect command around it) and shows the
// selected and effective status and the hosting flag in the main window and the FriendsWindow.
// Any thread (window changes are posted).

#include "context/handler_context.h"

namespace halvolauncher::handlers::friends {

void sync_effective_presence(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::friends
