#pragma once

// The signed-in account as the top bar shows it (names, initial, avatar, presence, wallet): the
// top bar's and the wallet's views of the account and their endings, set on the account scope
// beside each other. UI thread only; keeps no state.

#include <optional>
#include <string>

#include "context/handler_context.h"

namespace halvolauncher::handlers::auth {

// The presence the status menu gets for the account: "offline" when the view is offline,
// otherwise the stored persona status ("online" for none or "offline").
std::string chosen_presence(const AccountView& view);

// The top bar signed in as the view's account: names, e-mail, initial, account id, the avatar
// (loaded through the context's pictures service) and the presence, where an "in_game" shown
// while a game runs stays (the status menu gets the choice).
void apply_top_bar(const HandlerContext& ctx, const AccountView& view);
// The top bar signed out: no names, initial "H", no avatar, presence "offline".
void end_top_bar(const HandlerContext& ctx);
// The wallet chip at the account's balance; back to R$ 0,00.
void apply_wallet(const HandlerContext& ctx, const AccountView& view);
void end_wallet(const HandlerContext& ctx);

// Sets the top bar's and the wallet's views and endings on the scope.
void set_account_parts(AccountScope& scope);

}  // namespace halvolauncher::handlers::auth
