#pragma once

// The store's window handlers: opening a store game page (from the store, the community page or
// the library), opening the checkout dialog, and the store list's filter state. UI thread only.
//
// The openers set the window's synchronous state at once; the details of the game arrive later
// from the store's own loaders.

#include <cstdint>
#include <string>

#include "context/handler_context.h"
#include "core/ids.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

// The store list's filter (the store state service's `catalog_filter`, UI thread): the category key
// as the window holds it and the search text trimmed and lower-cased. It also holds the number of
// the last installed catalog load, so that an older load's answer is dropped; a capture and a
// comparison take only the filter's two fields.
struct CatalogFilter {
  std::string category;
  std::string search;
  std::uint64_t installed_load = 0;
  bool operator==(const CatalogFilter& other) const {
    return category == other.category && search == other.search;
  }
};

// Replaces the filter from store_category and store_search_text (both fields are empty until
// the first capture).
void capture_catalog_filter(CatalogFilter& filter, const ui::StoreArea& store);

// The store page of the game: its id, the game sub-page on its first tab, whether the signed-in
// user owns it, and the catalog's row for it (a record carrying only the id when the catalog
// does not hold it). The store page of ctx.main_window is shown.
void open_store_game(const ui::StoreArea& store, const HandlerContext& ctx,
                     const core::GameId& game_id);
// The checkout dialog for the game in a clean state: the id as title until the details arrive.
void open_checkout(const ui::StoreArea& store, const core::GameId& game_id);

// The store's parts of the signed-in account, each one's ending (UI thread): the checkout dialog
// closed, idle, its game forgotten; the product-key dialog closed with its code, error and
// success text emptied; the account's wishlist decorations dropped and the rows redecorated.
void end_checkout_dialog(const HandlerContext& ctx);
void end_product_key_dialog(const HandlerContext& ctx);
void end_wishlist(const HandlerContext& ctx);

// Registers open_store_game, open_store_game_from_library and open_checkout on the store area,
// the catalog's handlers (filter, carousel, close, wishlist) and the three endings above.
void register_callbacks(const ui::StoreArea& store, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::store
