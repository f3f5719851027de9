#pragma once

// Owning games: acquiring one through the backend from the checkout dialog, handing the payment
// to the web shop in the browser, and refreshing the account after a purchase made there. The
// handlers run on the UI thread; the calls run on the blocking pool and post their results back,
// holding only a weak window handle.

#include <string>
#include <string_view>

#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/ids.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

inline constexpr std::string_view kSignInToAcquire = "Faça login para adquirir jogos.";

// acquire_game: signed out, the sign-in hint in the dialog; else the dialog turns busy and the
// acquisition starts.
void handle_acquire_game(const ui::StoreArea& store, const HandlerContext& ctx,
                         const core::GameId& game_id);
// The acquisition (blocking pool): the call (a lost answer read back from the account, as
// core::store::acquire_game does: a game found bought is a success), then on success the account
// stored and saved, the window updated and the store rows rebuilt with the new owned games.
void acquire_game(const HandlerContext& ctx, const std::string& token, const core::GameId& game_id);
// UI thread, after a successful acquisition: the dialog's success state, the account view, the
// library and the "JOGO ADQUIRIDO COM SUCESSO" notice (of ctx.main_window).
void apply_acquired_game(const ui::StoreArea& store, const HandlerContext& ctx,
                         const core::config::LauncherConfig& config, const core::GameId& game_id);
// UI thread, after a failed acquisition: the error in the dialog's message line.
void show_acquire_error(const ui::StoreArea& store, const std::string& error);

// add_wallet_funds: opens the web shop's wallet page for the game (the id reduced to letters,
// digits, "_" and "-"), closes the dialog and tells the player to finish the payment there.
void pay_in_browser(const ui::StoreArea& store, const HandlerContext& ctx,
                    const core::GameId& game_id);

// A purchase finished elsewhere (the presence "purchase" notification), any thread: signed in,
// re-reads the account and the store rows; signed out, nothing.
void spawn_account_refresh(const HandlerContext& ctx);
// The refresh (blocking pool): the account re-read, stored and saved, the window updated, the
// store rows reloaded; a failed read changes nothing.
void refresh_account_after_purchase(const HandlerContext& ctx, const std::string& api_url,
                                    const std::string& token);
// UI thread: the account view and the library of ctx.main_window from the refreshed
// configuration.
void apply_purchase_refresh(const HandlerContext& ctx, const core::config::LauncherConfig& config);

// close_checkout: the dialog closes, also while an acquisition runs (its result still applies).
void close_checkout(const ui::StoreArea& store);

// open_store_web_page: a link of the store game page (trailer, reviews, the game's links) opens in
// the default browser only when it is an https address of at least 8 bytes with a host and no
// white space; anything else is ignored. True when it was handed to the browser.
bool is_store_web_address(std::string_view url);
bool open_store_web_page(const std::string& url, const HandlerContext& ctx);

// Registers acquire_game, add_wallet_funds, close_checkout and open_store_web_page on the store
// area.
void register_purchase_callbacks(const ui::StoreArea& store, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::store
