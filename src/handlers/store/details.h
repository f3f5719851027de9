#pragma once

// A game's details for the checkout dialog and the store game page: the openers start the loads
// (blocking pool), whose results are applied on the UI thread only while the dialog or the page
// still shows the same game.

#include <QVariantMap>
#include <string>
#include <vector>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/ids.h"
#include "core/store/records.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

// The checkout's title, tagline and price ("R$ 0,00" for a free game); a failed load puts its
// sentence into the dialog's message line.
void load_checkout_details(const HandlerContext& ctx, const core::GameId& game_id);
// UI thread: details for another game than the dialog's are dropped.
void apply_checkout_details(const ui::StoreArea& store, const core::GameId& game_id,
                            const std::string& title, const std::string& tagline, int price_cents);

// The store game page's full row. A failed load keeps what the page shows; for a game without a
// catalog row it also tells the player with a "LOJA" notice.
void load_store_game(const HandlerContext& ctx, const core::GameId& game_id,
                     std::vector<std::string> owned_ids);
// UI thread: the row built from the details becomes the page's record, its price the page's
// price, and its pictures are requested (for ctx.main_window); the shown pictures whose addresses
// did not change stay meanwhile. Details for another game than the page's are dropped.
void apply_store_game(const ui::StoreArea& store, const HandlerContext& ctx,
                      const core::store::StoreGame& game,
                      const std::vector<std::string>& owned_ids);
// Any thread: the page's row of the details, with the signed-in user's wishlist mark and review
// line.
ui::StoreGameItem build_store_game_row(Decorations& decorations, const core::store::StoreGame& game,
                                       const std::vector<std::string>& owned_ids);
// UI thread: apply_store_game with the row and its record already built.
void apply_store_game_row(const ui::StoreArea& store, const HandlerContext& ctx,
                          const ui::StoreGameItem& row, const QVariantMap& record);
// UI thread: a failed page load (see load_store_game); the notice goes to ctx.main_window.
void show_store_game_failure(const ui::StoreArea& store, const HandlerContext& ctx,
                             const core::GameId& game_id, const std::string& error);

}  // namespace halvolauncher::handlers::store
