#pragma once

// The wishlist star: the toggle handler, the backend call on the blocking pool and the notice
// of its outcome.

#include <optional>
#include <string>

#include "context/handler_context.h"
#include "core/ids.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

// Signed out: opens the account dialog (of ctx.main_window). Signed in: adds the game when the
// local wishlist does not hold it, else removes it, on the blocking pool. UI thread.
void toggle_wishlist(const ui::StoreArea& store, const HandlerContext& ctx,
                     const core::GameId& game_id);

// The outcome: the failure's notice, or the redecoration and the added / removed notice (the
// notices of ctx.main_window).
void show_wishlist_result(const ui::StoreArea& store, const HandlerContext& ctx,
                          const std::optional<std::string>& error, bool add);

}  // namespace halvolauncher::handlers::store
