#include "handlers/store/details.h"

#include <QImage>
#include <QVariantMap>
#include <utility>

#include "base/text.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/store/client.h"
#include "handlers/store/decorations.h"
#include "handlers/store/rows.h"
#include "ui/post.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
void load_checkout_details(const HandlerContext& ctx, const core::GameId& game_id) {
  ctx.start([ctx, game_id = game_id.str()] {
    auto game = core::store::fetch_game_details(*backend_client(ctx), game_id);
    if (!game) {
      ui::post_to_area<ui::StoreArea>(
          ctx.main_window, [game_id, error = game.error().message()](const ui::StoreArea& s) {
            if (s.get_checkout_game_id() == game_id) s.set_checkout_message(error);
          });
      return;
    }
    ui::post_to_area<ui::StoreArea>(ctx.main_window, [game_id,
                                                      game = *game](const ui::StoreArea& s) {
      apply_checkout_details(s, core::GameId(game_id), game.title, game.tagline, game.price_cents);
    });
  });
}

void apply_checkout_details(const ui::StoreArea& store, const core::GameId& game_id,
                            const std::string& title, const std::string& tagline, int price_cents) {
  if (store.get_checkout_game_id() != game_id.str()) return;
  store.set_checkout_title(title);
  store.set_checkout_tagline(tagline);
  store.set_checkout_price_text(base::text::format_reais(price_cents));
  store.set_checkout_price_cents(price_cents);
}

void load_store_game(const HandlerContext& ctx, const core::GameId& game_id,
                     std::vector<std::string> owned_ids) {
  ctx.start([ctx, game_id = game_id.str(), owned_ids = std::move(owned_ids)] {
    auto game = core::store::fetch_game_details(*backend_client(ctx), game_id);
    if (!game) {
      ui::post_to_area<ui::StoreArea>(
          ctx.main_window, [ctx, game_id, error = game.error().message()](const ui::StoreArea& s) {
            show_store_game_failure(s, ctx, core::GameId(game_id), error);
          });
      return;
    }
    // The row and its record are built here, so the UI thread only writes them.
    auto row = build_store_game_row(*ctx.areas->store->decorations.get(), *game, owned_ids);
    auto record = ui::row_map(row);
    ui::post_to_area<ui::StoreArea>(
        ctx.main_window,
        [ctx, row = std::move(row), record = std::move(record)](const ui::StoreArea& s) {
          apply_store_game_row(s, ctx, row, record);
        });
  });
}

ui::StoreGameItem build_store_game_row(Decorations& decorations, const core::store::StoreGame& game,
                                       const std::vector<std::string>& owned_ids) {
  auto row = build_game_page_view(game, owned_ids);
  // The details replace the catalog row: they keep its wishlist mark and review line.
  decorate_store_item(decorations, row);
  return row;
}

void apply_store_game(const ui::StoreArea& store, const HandlerContext& ctx,
                      const core::store::StoreGame& game,
                      const std::vector<std::string>& owned_ids) {
  if (store.get_store_game_id() != game.id) return;
  auto row = build_store_game_row(*ctx.areas->store->decorations.get(), game, owned_ids);
  apply_store_game_row(store, ctx, row, ui::row_map(row));
}

namespace {

// Each picture of the record with the field of the address it was fetched from.
constexpr std::pair<const char*, const char*> kPictures[] = {
    {"banner_url", "banner_image"},
    {"thumbnail_url", "thumbnail_image"},
    {"cover_url", "cover_image"},
    {"logo_url", "logo_image"},
    {"icon_url", "icon_image"},
    {"trailer_youtube_id", "trailer_image"},
    {"screenshot_1", "screenshot_1_image"},
    {"screenshot_2", "screenshot_2_image"},
    {"screenshot_3", "screenshot_3_image"},
    {"screenshot_4", "screenshot_4_image"}};

// The new record with the shown record's pictures whose addresses did not change, so the page
// does not blank them until they are fetched again.
QVariantMap keep_unchanged_pictures(const QVariantMap& shown, QVariantMap record) {
  if (shown.value("id") != record.value("id")) return record;
  for (const auto& [address, picture] : kPictures) {
    const auto old = shown.value(picture).value<QImage>();
    if (old.isNull() || shown.value(address) != record.value(address)) continue;
    if (record.value(picture).value<QImage>().isNull()) record.insert(picture, old);
  }
  return record;
}

}  // namespace

void apply_store_game_row(const ui::StoreArea& store, const HandlerContext& ctx,
                          const ui::StoreGameItem& row, const QVariantMap& record) {
  if (store.get_store_game_id() != row.id) return;
  store.set_store_game_price_text(row.price_text);
  store.set_store_game_price_cents(row.price_cents);
  auto shown = keep_unchanged_pictures(store.state().store_game(), record);
  // A wishlist toggle that finished while the details were on their way is already in the
  // decorations but not in the row, which was decorated when the details arrived.
  redecorate_record(*ctx.areas->store->decorations.get(), shown);
  store.set_store_game(shown);
  ctx.services->pictures->load_store_media(ctx.main_window, {row});
}

void show_store_game_failure(const ui::StoreArea& store, const HandlerContext& ctx,
                             const core::GameId& game_id, const std::string& error) {
  if (store.get_store_game_id() != game_id.str()) return;
  // A page that shows a catalog row keeps it silently; one that shows nothing says why.
  if (store.state().store_game().contains("title")) return;
  notices::show_notification(*ctx.notices, ctx.main_window, "LOJA", error, "",
                             notices::NoticeKind::System, "!");
}

}  // namespace halvolauncher::handlers::store
