/*
 * Runs purchases as a round trip: a UI handler reads the session and starts a task, the task calls
 * the backend, stores the returned account and posts the window update, then reloads the store
 * rows. Buying from the checkout dialog and refreshing after a purchase made elsewhere share the
 * steps that store the account, announce it and rebuild the library. The account has to be stored
 * before the update is posted, because the library view is read from the app state and not from
 * the posted configuration.
 */
#include "handlers/store/purchases.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "base/text.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/store/purchases.h"
#include "handlers/frame/web_page.h"
#include "ui/post.h"
#include "ui/store_game_fields.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
namespace {

namespace calls = core::store;

// An account without a list of owned games counts as owning none.
std::vector<std::string> owned_ids(const core::auth::AuthUserInfo& user) {
  return user.owned_game_ids.value_or(std::vector<std::string>{});
}

// The store rows rebuilt from a fresh catalog with these owned games (blocking pool); a failed
// catalog load keeps the rows as they are.
void reload_store_rows(const HandlerContext& ctx, std::vector<std::string> owned) {
  if (!ctx.backend) return;
  ctx.services->store->load_store_catalog(*backend_client(ctx), std::move(owned), ctx.main_window);
}

// Stores the user as the signed-in account and saves; the configuration as it then is.
core::config::LauncherConfig store_user(const HandlerContext& ctx,
                                        const core::auth::AuthUserInfo& user) {
  // The check and the write happen in one call on the state, and the returned configuration is a
  // copy that can be saved and posted outside it.
  auto config = ctx.app_state->with([&](AppStateData& d) {
    // The answer of an account that has ended meanwhile is not the signed-in user's.
    if (ctx.request_current()) d.config.auth_user = user;
    return d.config;
  });
  // The save happens whether or not the user was stored; for an ended account it writes the
  // configuration as it stands.
  save_config(ctx, config);
  return config;
}

void refresh_library(const HandlerContext& ctx) {
  ctx.services->library->refresh_library_view(ctx.main_window, library_view(*ctx.app_state));
}

}  // namespace

void handle_acquire_game(const ui::StoreArea& store, const HandlerContext& ctx,
                         const core::GameId& game_id) {
  auto session = ctx.app_state->with([](AppStateData& d) {
    return std::pair{d.config.auth_token, d.config.api_url};
  });
  // Signed out, the dialog never turns busy, since no task would follow to end that state.
  if (!session.first) {
    store.set_checkout_message(std::string(kSignInToAcquire));
    return;
  }
  // Busy is set before the task starts and ended by apply_acquired_game or show_acquire_error, one
  // of which is posted for either outcome. Clearing the message removes the error of an earlier
  // attempt.
  store.set_checkout_busy(true);
  store.set_checkout_message("");
  ctx.start([ctx, token = *session.first, game_id] { acquire_game(ctx, token, game_id); });
}

void acquire_game(const HandlerContext& ctx, const std::string& token,
                  const core::GameId& game_id) {
  const auto known = ctx.app_state->with([](AppStateData& d) { return d.config.auth_user; });
  auto user = calls::acquire_game(*backend_client(ctx), token, game_id.str(), known);
  // A failure touches only the dialog: the saved account, the library and the rows stay as they
  // were. The message is copied into the posted function because the result ends with this call.
  if (!user) {
    ui::post_to_area<ui::StoreArea>(
        ctx.main_window,
        [error = user.error().message()](const ui::StoreArea& s) { show_acquire_error(s, error); });
    return;
  }
  auto config = store_user(ctx, *user);
  ui::post_to_area<ui::StoreArea>(ctx.main_window, [ctx, config, game_id](const ui::StoreArea& s) {
    apply_acquired_game(s, ctx, config, game_id);
  });
  // The catalog is reloaded after the update is posted, so the dialog's success does not wait for
  // a second network call.
  reload_store_rows(ctx, owned_ids(*user));
}

void apply_acquired_game(const ui::StoreArea& store, const HandlerContext& ctx,
                         const core::config::LauncherConfig& config, const core::GameId& game_id) {
  store.set_checkout_busy(false);
  store.set_checkout_done(true);
  // The page may have moved to another game while the call ran. If "a" was bought and the page now
  // shows "b", its owned mark must not change.
  if (store.get_store_game_id() == game_id.str()) store.set_store_game_owned(true);
  ctx.account_scope->announce(ctx, AccountChange::changed, config, true);
  refresh_library(ctx);
  notices::show_notification(*ctx.notices, ctx.main_window, "JOGO ADQUIRIDO COM SUCESSO",
                             "O jogo foi vinculado à sua conta Halvo Studios!",
                             "Acesse a aba Biblioteca para instalar e jogar.",
                             notices::NoticeKind::System, "🎮", true, "IR PARA BIBLIOTECA",
                             "FECHAR");
}

// Ending busy lets the player try again. Visibility is not touched, so a dialog closed meanwhile
// stays closed.
void show_acquire_error(const ui::StoreArea& store, const std::string& error) {
  store.set_checkout_busy(false);
  store.set_checkout_message(error);
}

void pay_in_browser(const ui::StoreArea& store, const HandlerContext& ctx,
                    const core::GameId& game_id) {
  // The id becomes part of a query string; once reduced, it cannot bring in a "&" or "#" that
  // would start another parameter or cut the query short.
  frame::open_web_page(ctx, "/wallet?comprar=" + calls::reduce_game_id(game_id.str()));
  store.set_checkout_visible(false);
  notices::show_notification(*ctx.notices, ctx.main_window, "PAGAMENTO NO NAVEGADOR",
                             "Conclua o pagamento na página que abrimos.",
                             "O jogo aparece na sua biblioteca assim que o pagamento for aprovado.",
                             notices::NoticeKind::System, "$");
}

// Only the visibility changes; busy, message and done keep their values.
void close_checkout(const ui::StoreArea& store) { store.set_checkout_visible(false); }

bool is_store_web_address(std::string_view url) {
  if (url.size() < 8 || !url.starts_with("https://") || base::text::contains_white_space(url))
    return false;
  // Strict mode rejects malformed addresses where QUrl's tolerant mode would try to repair them.
  // The length is passed because a string_view need not end in a null character.
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::StrictMode);
  return parsed.isValid() && parsed.scheme() == "https" && !parsed.host().isEmpty();
}

bool open_store_web_page(const std::string& url, const HandlerContext& ctx) {
  // The check comes first, so a refused address never reaches open_url.
  return is_store_web_address(url) && notices::open_url(ctx.notices, ctx.main_window, url);
}

void spawn_account_refresh(const HandlerContext& ctx) {
  // Token and address are read together and travel together, so the task sends the token to the
  // address it was configured with even if the settings change before it runs.
  auto session = ctx.app_state->with([](AppStateData& d) {
    return std::pair{d.config.auth_token, d.config.api_url};
  });
  if (!session.first) return;
  ctx.start([ctx, token = *session.first, api_url = session.second] {
    refresh_account_after_purchase(ctx, api_url, token);
  });
}

void refresh_account_after_purchase(const HandlerContext& ctx, const std::string& api_url,
                                    const std::string& token) {
  auto user = calls::refresh_after_purchase(*backend_client(ctx, api_url), token);
  // No dialog waits for this answer, so a failure ends without a message.
  if (!user) return;
  auto config = store_user(ctx, *user);
  ui::post([ctx, config] { apply_purchase_refresh(ctx, config); });
  reload_store_rows(ctx, owned_ids(*user));
}

// Shares its steps with apply_acquired_game, but leaves the checkout dialog alone and shows no
// notice.
void apply_purchase_refresh(const HandlerContext& ctx, const core::config::LauncherConfig& config) {
  ctx.account_scope->announce(ctx, AccountChange::changed, config, true);
  refresh_library(ctx);
}

void register_purchase_callbacks(const ui::StoreArea& store, const HandlerContext& ctx) {
  // The store game page's reviews button opens the game's page in the configured web shop, its
  // trailer the watch page of the configured address.
  auto [web_shop, watch_prefix] = ctx.app_state->with([](AppStateData& d) {
    return std::pair{core::config::web_shop_url(d.config),
                     core::config::trailer_watch_url(d.config)};
  });
  // The addresses are read once, at registration; a later change of the configuration does not
  // reach these links from here.
  ui::StoreGameFields::set_links(
      {.web_shop_origin = std::move(web_shop), .watch_prefix = std::move(watch_prefix)});
  // The callbacks are stored on the store area itself, so they hold a weak handle and do nothing
  // once it is gone.
  const auto weak = store.as_weak();
  store.on_acquire_game([weak, ctx](const std::string& game_id) {
    if (auto s = weak.upgrade()) handle_acquire_game(*s, ctx, core::GameId(game_id));
  });
  store.on_add_wallet_funds([weak, ctx](const std::string& game_id) {
    if (auto s = weak.upgrade()) pay_in_browser(*s, ctx, core::GameId(game_id));
  });
  store.on_close_checkout([weak] {
    if (auto s = weak.upgrade()) close_checkout(*s);
  });
  store.on_open_store_web_page(
      [ctx](const std::string& url) { (void)open_store_web_page(url, ctx); });
}

}  // namespace halvolauncher::handlers::store
