/*
 * Builds a filtered model over the current store rows, keeping those whose wishlisted flag is set,
 * and installs it as the wishlist.
 */
#include "handlers/store/wishlist_view.h"

#include <memory>

#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

void install_wishlist_view(const ui::StoreArea& store) {
  store.set_wishlist_games(std::make_shared<ui::RowFilterModel<ui::StoreGameItem>>(
      store.get_store_games(), [](const ui::StoreGameItem& row) { return row.wishlisted; }));
}

}  // namespace halvolauncher::handlers::store
