/*
 * Toggles a game on the signed-in user's wishlist. The click decides the direction from the local
 * decorations, the backend call runs off the UI thread, and the local record changes only after
 * the backend accepts. The outcome is then posted back, where rows are redecorated and a notice is
 * shown.
 */
#include "handlers/store/wishlist.h"

#include "context/backend.h"
#include "context/notices.h"
#include "core/auth/client.h"
#include "core/store/client.h"
#include "handlers/store/decorations.h"
#include "ui/post.h"
#include "ui/windows/account_area.h"

namespace halvolauncher::handlers::store {

void toggle_wishlist(const ui::StoreArea& store, const HandlerContext& ctx,
                     const core::GameId& game_id) {
  std::optional<std::string> token;
  std::string user_key;
  std::string api_url;
  // Without a state the token stays empty, which leads to the signed-out path below.
  if (ctx.app_state) {
    ctx.app_state->with([&](AppStateData& d) {
      token = d.config.auth_token;
      user_key = current_user_key(d);
      api_url = d.config.api_url;
    });
  }
  if (!token) {
    if (auto account = ui::AccountArea::of(ctx.main_window)) account->invoke_open_account_dialog();
    return;
  }
  // Done before the record is read, so the decision rests on this user's wishlist and not on a
  // previous user's.
  sync_decorations_user(*ctx.areas->store->decorations.get(), store, user_key);
  const auto record = decorations(*ctx.areas->store->decorations.get());
  // With no record the game counts as not listed, so the click adds it.
  const bool add = !(record && record->wishlist.contains(game_id.str()));
  if (ctx.runtime == nullptr) return;
  // The direction, token and user key are fixed at the click; an account switch during the call
  // does not redirect the change to another user.
  ctx.start([ctx, client = backend_client(ctx, api_url), token = *token, user_key, game_id, add,
             weak = store.as_weak()] {
    auto done = core::store::set_wishlisted(*client, token, game_id.str(), add);
    std::optional<std::string> error;
    if (done)
      apply_wishlist_change(*ctx.areas->store->decorations.get(), user_key, game_id, add);
    else
      error = done.error().message();
    ui::post_to(weak, [ctx, error, add](const ui::StoreArea& s) {
      show_wishlist_result(s, ctx, error, add);
    });
  });
}

void show_wishlist_result(const ui::StoreArea& store, const HandlerContext& ctx,
                          const std::optional<std::string>& error, bool add) {
  using notices::NoticeKind;
  if (error) {
    notices::show_notification(*ctx.notices, ctx.main_window, "LISTA DE DESEJOS", *error, "",
                               NoticeKind::System, "!");
    return;
  }
  // Reached only on success, when the local record already holds the change that the rows must
  // show.
  redecorate_store_rows(*ctx.areas->store->decorations.get(), store);
  if (add)
    notices::show_notification(
        *ctx.notices, ctx.main_window, "LISTA DE DESEJOS", "Adicionado à sua lista de desejos.",
        "Você será avisado quando lançar ou entrar em promoção.", NoticeKind::System, "♥");
  else
    notices::show_notification(*ctx.notices, ctx.main_window, "LISTA DE DESEJOS",
                               "Removido da sua lista de desejos.", "", NoticeKind::System, "♥");
}

}  // namespace halvolauncher::handlers::store
