#pragma once

// The community page's handlers. Its sections show what other loads bring (the friends list of
// the friends sync, the store catalog); while those failed the page says so, and its retry asks
// for them again here. UI-thread entry points; the loads run on the runtime's blocking pool.

#include "context/handler_context.h"
#include "ui/windows/community_area.h"

namespace halvolauncher::handlers::community {

// The retry: the friends sync when signed in and its list could not be loaded, the store
// catalog while none is installed, each through its service on the blocking pool. The area's
// community_reloading stands until both have posted their outcome. Nothing while a retry runs,
// when nothing is missing, or without a runtime or a backend.
void retry_load(const ui::CommunityArea& area, const HandlerContext& ctx);

// Registers retry_community_load.
void register_callbacks(const ui::CommunityArea& area, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::community
