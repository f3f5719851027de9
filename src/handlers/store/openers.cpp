/*
 * Opens the store game page and the checkout dialog, and resets the store's dialogs and wishlist
 * when their account parts end. An opener first writes the game id and whatever can be shown at
 * once, then starts the load of the details. That order matters, because a loaded answer is
 * applied only while the window still holds the same id. register_callbacks ties the openers and
 * endings to the window and the account scope, and registers the catalog, purchase and redeem
 * callbacks.
 */
#include "handlers/store/openers.h"

#include <QAbstractItemModel>
#include <QVariantMap>
#include <algorithm>
#include <optional>

#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/details.h"
#include "handlers/store/purchases.h"
#include "handlers/store/redeem.h"
#include "ui/navigation.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
namespace {

// The first row of the model whose "id" role equals the id, as a record of all its roles.
std::optional<QVariantMap> find_row(const QAbstractItemModel* model, const QString& id) {
  if (model == nullptr) return std::nullopt;
  const auto roles = model->roleNames();
  // Roles are looked up by name, so a model without an "id" role gives no row instead of a wrong
  // match.
  const int id_role = roles.key("id", -1);
  if (id_role < 0) return std::nullopt;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    if (model->data(index, id_role).toString() != id) continue;
    QVariantMap record;
    for (auto it = roles.begin(); it != roles.end(); ++it)
      record.insert(QString::fromUtf8(it.value()), model->data(index, it.key()));
    return record;
  }
  return std::nullopt;
}

}  // namespace

// The search text is trimmed and lowercased here, so "  Puzzle " is stored as "puzzle".
void capture_catalog_filter(CatalogFilter& filter, const ui::StoreArea& store) {
  filter.category = store.get_store_category();
  filter.search = store.state().store_search_text().trimmed().toLower().toStdString();
}

void open_store_game(const ui::StoreArea& store, const HandlerContext& ctx,
                     const core::GameId& game_id) {
  store.set_store_game_id(game_id.str());
  store.set_store_subpage(ui::StoreSubpage::Game);
  store.set_store_game_view_index(0);
  // Without a signed-in user or a list of owned ids, the game counts as not owned.
  const bool owned = ctx.app_state->with([&](AppStateData& d) {
    const auto& user = d.config.auth_user;
    if (!user || !user->owned_game_ids) return false;
    return std::ranges::find(*user->owned_game_ids, game_id.str()) != user->owned_game_ids->end();
  });
  store.set_store_game_owned(owned);
  const QString id = QString::fromStdString(game_id.str());
  // The catalog row fills the page until the details arrive. The fallback record has no "title",
  // which is how show_store_game_failure knows that the page shows nothing and a notice is due.
  auto row = find_row(store.state().store_games(), id);
  // A game the catalog does not hold must not keep the previous game's title and price.
  store.set_store_game(row ? *row : QVariantMap{{"id", id}});
  ui::show_page(ctx.main_window, ui::Page::Store);
}

// The id stands in as the title and the price text stays empty until apply_checkout_details fills
// them. Leftovers of the previous checkout are reset before the dialog becomes visible.
void open_checkout(const ui::StoreArea& store, const core::GameId& game_id) {
  store.set_checkout_game_id(game_id.str());
  store.set_checkout_title(game_id.str());
  store.set_checkout_tagline("");
  store.set_checkout_price_text("");
  store.set_checkout_price_cents(0);
  store.set_checkout_message("");
  store.set_checkout_busy(false);
  store.set_checkout_done(false);
  store.set_checkout_visible(true);
}

void end_checkout_dialog(const HandlerContext& ctx) {
  auto store = ui::StoreArea::of(ctx.main_window);
  if (!store) return;
  store->set_checkout_visible(false);
  store->set_checkout_busy(false);
  store->set_checkout_done(false);
  store->set_checkout_message("");
  // With the id cleared, details or an error still on their way no longer match the dialog and are
  // dropped.
  store->set_checkout_game_id("");
}

void end_product_key_dialog(const HandlerContext& ctx) {
  auto store = ui::StoreArea::of(ctx.main_window);
  if (!store) return;
  store->set_redeem_dialog_visible(false);
  store->set_redeem_busy(false);
  store->set_redeem_code_text("");
  store->set_redeem_error("");
  store->set_redeem_success_text("");
}

void end_wishlist(const HandlerContext& ctx) {
  auto& slot = *ctx.areas->store->decorations.get();
  {
    // The lock is held for this block alone, since both branches below lock the same mutex again.
    std::lock_guard lock(slot.mutex);
    slot.changes.clear();
  }
  // With a window, a record of a signed-in user is emptied and the rows lose their marks; without
  // one there are no rows to update, so the record is just removed.
  if (auto store = ui::StoreArea::of(ctx.main_window))
    sync_decorations_user(slot, *store, "");
  else
    set_decorations(slot, std::nullopt);
}

void register_callbacks(const ui::StoreArea& store, const HandlerContext& ctx) {
  ctx.account_scope->set_ending(AccountPart::checkout_dialog, end_checkout_dialog);
  ctx.account_scope->set_ending(AccountPart::product_key_dialog, end_product_key_dialog);
  ctx.account_scope->set_ending(AccountPart::wishlist, end_wishlist);
  const auto weak = store.as_weak();
  // The callbacks hold the store area weakly and do nothing once it is gone.
  auto opener = [weak, ctx](const std::string& id) {
    auto s = weak.upgrade();
    if (!s) return;
    const core::GameId game_id(id);
    open_store_game(*s, ctx, game_id);
    load_store_game(ctx, game_id, owned_game_ids(ctx));
  };
  store.on_open_store_game(opener);
  store.on_open_store_game_from_library(opener);
  store.on_open_checkout([weak, ctx](const std::string& id) {
    auto s = weak.upgrade();
    if (!s) return;
    const core::GameId game_id(id);
    open_checkout(*s, game_id);
    load_checkout_details(ctx, game_id);
  });
  register_catalog_callbacks(store, ctx);
  register_purchase_callbacks(store, ctx);
  register_redeem_callbacks(store, ctx);
}

}  // namespace halvolauncher::handlers::store
