#pragma once

// The store catalog in the main window: every catalog load ends in install_catalog, which puts
// the decorated rows into the store models (changed in place), the categories, the filtered view
// and the featured carousel; the filter, carousel and close handlers; the numbered loads at
// start-up, on opening the store page and after session changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/runtime.h"
#include "core/store/records.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::store {

using StoreModel = ui::RowModel<ui::StoreGameItem>;
using StoreFilter = ui::RowFilterModel<ui::StoreGameItem>;

// Installs the rows: decorations, models, categories (the category reset), the filter, the
// carousel, the game-page record, the picture request (for ctx.main_window, the store's window)
// and, when the decorations are stale, their refresh. UI thread.
void install_catalog(const ui::StoreArea& store, const HandlerContext& ctx,
                     std::vector<ui::StoreGameItem> rows);

// The filter (captured last) accepts the row.
bool catalog_filter_matches(const CatalogFilter& filter, const ui::StoreGameItem& row);
// Captures the filter from the window and re-filters store_filtered_games in place.
void apply_store_filter(const ui::StoreArea& store, const HandlerContext& ctx);

// The carousel's list: the featured rows, else the released rows, else all rows.
std::vector<std::size_t> carousel_rows(const StoreModel& model);
void featured_next(const ui::StoreArea& store);
void featured_previous(const ui::StoreArea& store);
void featured_select(const ui::StoreArea& store, int index);
// The 6-second step: next, only while the window (`main`, the store's window) is shown on the
// store home with at least two carousel entries.
void auto_advance_featured(const ui::StoreArea& store, const ui::Weak<ui::MainWindow>& main,
                           bool window_shown);

// Catalog loads are numbered when they start; an answer older than the last installed one is
// dropped.
std::uint64_t next_load_number();
// Blocking pool: fetches the catalog and posts its install (or, while nothing is installed, the
// failure's sentence into store_catalog_error).
void load_catalog(const HandlerContext& ctx, const core::auth::AuthClient& client,
                  std::vector<std::string> owned_ids, ui::Weak<ui::MainWindow> main,
                  std::uint64_t number);
// The owned game ids of the signed-in user in the AppState (empty when none).
std::vector<std::string> owned_game_ids(const HandlerContext& ctx);
// Opening the store page of the window: spawns a load with the store client and the owned ids.
void refresh_store_page(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx);

// Registers store_filter_changed, the carousel callbacks, close_store_game and toggle_wishlist.
void register_catalog_callbacks(const ui::StoreArea& store, const HandlerContext& ctx);
// The carousel's 6-second tick: the first at once, then every 6 s; each posts
// auto_advance_featured; stops with the Timer.
core::runtime::Timer start_refresh_tick(core::runtime::Runtime& runtime,
                                        ui::Weak<ui::MainWindow> main);

}  // namespace halvolauncher::handlers::store
