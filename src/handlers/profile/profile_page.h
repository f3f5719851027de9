#pragma once

// The profile page's load when the user opens page 3: the signed-in account and its profile
// fetched again and applied, then the inventory. Signed out it does nothing.

#include "context/handler_context.h"

namespace halvolauncher::handlers::profile {

// UI thread. With a stored session token, runs on the blocking pool: auth::fetch_me (the fresh
// record replaces the stored user, is saved and applied to the main window; a failure stops
// here), auth::fetch_profile of that user into the page (a failure is ignored), and the
// inventory load of InventoryService::load_inventory.
void refresh_profile_page(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::profile
