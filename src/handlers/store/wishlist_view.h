#pragma once

// The wishlist page's rows: a live view of the store rows that holds only the wishlisted ones,
// so the page lays out no hidden rows. It follows the rows' in-place changes (a wishlist toggle
// adds or removes its row at once). UI thread only.

#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

// Sets the window's wishlist_games to a new view over its current store_games rows (none while
// store_games is not the store's row model). Called whenever store_games is replaced.
void install_wishlist_view(const ui::StoreArea& store);

}  // namespace halvolauncher::handlers::store
